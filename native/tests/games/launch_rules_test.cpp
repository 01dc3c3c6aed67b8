// The rules of a launch that need no network: folder names and launch paths from the manifest,
// the package address, role and host address, argument placeholders, and manifest reading.
#include "native/games/launch.hpp"
#include "native/games/manifest.hpp"

#include <gtest/gtest.h>

namespace brisel::games {
namespace {

TEST(LaunchRules, FolderNamesAndLaunchPaths) {
  for (const char* good : {"space-duel", "1767225600", "a.b", "..a", "game 2"})
    EXPECT_TRUE(isUsableFolderName(good)) << good;
  for (std::string bad : {std::string(""), std::string("."), std::string(".."), std::string("a/b"), std::string("a\\b"),
                          std::string("c:"), std::string("..\0", 3)})
    EXPECT_FALSE(isUsableFolderName(bad)) << bad;

  for (const char* good : {"game.x86_64", "bin/run.sh", "a/./b", "..a/b", "bin\\Game.exe"})
    EXPECT_TRUE(isUsableLaunchPath(good)) << good;
  for (std::string bad : {std::string(""), std::string("/bin/sh"), std::string("../x"), std::string("a/../../x"),
                          std::string("a\\..\\x"), std::string("\\x"), std::string("C:/x"), std::string("x\0y", 3)})
    EXPECT_FALSE(isUsableLaunchPath(bad)) << bad;
}

TEST(LaunchRules, PackageAddress) {
  const std::string base = "http://127.0.0.1:8766";
  EXPECT_EQ(packageUrl("/games/package/a/b.zip", base), base + "/games/package/a/b.zip");
  EXPECT_EQ(packageUrl("///x.zip", base), base + "/x.zip");
  EXPECT_EQ(packageUrl("x.zip", base), base + "/x.zip");
  EXPECT_EQ(packageUrl("https://cdn.example/x.zip", base), "https://cdn.example/x.zip");
  EXPECT_EQ(packageUrl("http://10.0.0.2/x.zip", base), "http://10.0.0.2/x.zip");
  EXPECT_EQ(packageUrl("HTTPS://cdn.example/x.zip", base), base + "/HTTPS://cdn.example/x.zip");
}

TEST(LaunchRules, RoleChoosesTheArguments) {
  GameNetwork network{"", {"solo"}, {}, {}};
  struct Case {
    std::optional<std::string> role;
    const char* normalised;
  } cases[] = {{std::nullopt, "solo"}, {"", ""}, {"Solo", "solo"}, {"  SOLO \t", "solo"}, {"HOST", "host"},
               {" join ", "join"},     {"spectate", "spectate"}};
  for (const Case& c : cases) EXPECT_EQ(normalisedRole(c.role), c.normalised);

  EXPECT_EQ(argumentsForRole("solo", network), network.launchArgs);
  EXPECT_EQ(argumentsForRole("", network), network.launchArgs);
  EXPECT_EQ(argumentsForRole("host", network), network.launchArgs);  // empty host_args
  EXPECT_TRUE(argumentsForRole("join", network).empty());             // empty join_args stay empty
  network.hostArgs = {"--host"};
  network.joinArgs = {"--join"};
  EXPECT_EQ(argumentsForRole("host", network), network.hostArgs);
  EXPECT_EQ(argumentsForRole("join", network), network.joinArgs);
  EXPECT_EQ(argumentsForRole("Host", network), network.launchArgs);  // only the normalised word counts
}

TEST(LaunchRules, HostAddress) {
  GameNetwork network{"  192.168.1.20 ", {}, {}, {}};
  struct Case {
    std::optional<std::string> given;
    std::string host;
  } cases[] = {
      {" 10.0.0.5 ", "10.0.0.5"},
      {"fe80::1", "fe80::1"},
      {"my-host_1.lan", "my-host_1.lan"},
      {"10.0.0.5;rm", "192.168.1.20"},
      {"10.0.0 .5", "192.168.1.20"},
      {"", "192.168.1.20"},
      {std::nullopt, "192.168.1.20"},
      {std::string(255, 'a'), std::string(255, 'a')},
      {std::string(256, 'a'), "192.168.1.20"},
  };
  for (const Case& c : cases) EXPECT_EQ(hostAddress(c.given, network), c.host) << c.given.value_or("(none)");
  EXPECT_EQ(hostAddress(std::nullopt, GameNetwork{}), "");
}

TEST(LaunchRules, ArgumentPlaceholders) {
  std::vector<std::string> templates{"--connect={host}:7777", "{host_ip}", "  ", "--id", "{game_id}", " keep  ",
                                     "{host_ip}{host}"};
  EXPECT_EQ(buildArguments(templates, "10.0.0.5", "duel"),
            (std::vector<std::string>{"--connect=10.0.0.5:7777", "10.0.0.5", "--id", "duel", " keep  ",
                                      "10.0.0.510.0.0.5"}));
  EXPECT_EQ(buildArguments(templates, "", "duel"),
            (std::vector<std::string>{"--connect=:7777", "--id", "duel", " keep  "}));
}

TEST(ManifestReading, RequiredMembersAndTypes) {
  auto ok = parseGameManifest(R"({"game_id":"g","game":"G","version":"1","extra":1,
    "packages":{"linux-x86_64":{"url":"/p.zip","launch":"run.sh","size":10,"sha256":"AB","other":true},
                "windows-x86_64":{"url":"/w.zip","launch":"w.exe","size":null}},
    "network":{"host_ip":"1.2.3.4","host_args":["--host"],"join_args":null}})");
  ASSERT_TRUE(ok.manifest) << ok.error;
  EXPECT_EQ(ok.manifest->packages.at("linux-x86_64").size, 10u);
  EXPECT_EQ(ok.manifest->packages.at("linux-x86_64").sha256, "AB");
  EXPECT_EQ(ok.manifest->packages.at("windows-x86_64").size, std::nullopt);
  EXPECT_EQ(ok.manifest->packages.at("windows-x86_64").sha256, std::nullopt);
  EXPECT_EQ(ok.manifest->network.hostIp, "1.2.3.4");
  EXPECT_EQ(ok.manifest->network.hostArgs, std::vector<std::string>{"--host"});

  struct Case {
    const char* body;
    const char* error;
  } cases[] = {
      {"not json", "The game manifest is not valid JSON."},
      {"[1]", "The game manifest is not valid: it is not an object."},
      {R"({"game":"G","version":"1","packages":{}})", "The game manifest is not valid: game_id is missing."},
      {R"({"game_id":7,"game":"G","version":"1","packages":{}})", "The game manifest is not valid: game_id must be text."},
      {R"({"game_id":"g","game":"G","version":1,"packages":{}})", "The game manifest is not valid: version must be text."},
      {R"({"game_id":"g","game":"G","version":"1"})", "The game manifest is not valid: packages is missing."},
      {R"({"game_id":"g","game":"G","version":"1","packages":[]})", "The game manifest is not valid: packages must be an object."},
      {R"({"game_id":"g","game":"G","version":"1","packages":{"linux-x86_64":{"url":"/x"}}})",
       "The game manifest is not valid: packages.linux-x86_64.launch is missing."},
      {R"({"game_id":"g","game":"G","version":"1","packages":{"linux-x86_64":{"url":"/x","launch":"a","size":-1}}})",
       "The game manifest is not valid: packages.linux-x86_64.size must be a whole number of bytes."},
      {R"({"game_id":"g","game":"G","version":"1","packages":{"linux-x86_64":{"url":"/x","launch":"a","size":"10"}}})",
       "The game manifest is not valid: packages.linux-x86_64.size must be a whole number of bytes."},
      {R"({"game_id":"g","game":"G","version":"1","packages":{"linux-x86_64":{"url":"/x","launch":"a","sha256":5}}})",
       "The game manifest is not valid: packages.linux-x86_64.sha256 must be text."},
      {R"({"game_id":"g","game":"G","version":"1","packages":{},"network":{"launch_args":["a",1]}})",
       "The game manifest is not valid: network.launch_args must be a list of text."},
      {R"({"game_id":"g","game":"G","version":"1","packages":{},"network":"x"})",
       "The game manifest is not valid: network must be an object."},
  };
  for (const Case& c : cases) {
    auto read = parseGameManifest(c.body);
    EXPECT_FALSE(read.manifest) << c.body;
    EXPECT_EQ(read.error, c.error) << c.body;
  }
}

}  // namespace
}  // namespace brisel::games
