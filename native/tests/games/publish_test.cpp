// Publishing release zips: the naming rules, where archives are found and what they are for, the
// launch entry, the entry listing of real zips, and uploads to the real brisel-server (plus a
// loopback fixture for a server that fails half-way).
#include "native/games/publish.hpp"
#include "native/games/zip_listing.hpp"
#include "native/net/sha256.hpp"
#include "native/tests/games/brisel_server.hpp"
#include "native/tests/games/temp_tree.hpp"
#include "native/tests/games/test_zip.hpp"
#include "native/tests/net/test_http_server.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace brisel::games {
namespace {

using testing::BriselServer;
using testing::TempTree;
using testing::ZipItem;

TEST(PublishNames, DisplayNameAndSlug) {
  struct Case {
    const char* name;
    const char* folder;
    const char* display;
    const char* slug;
  } cases[] = {
      {"  Space Duel Arena! ", "/p/x", "Space Duel Arena!", "space-duel-arena"},
      {"___", "/p/x", "___", "game"},
      {"日本語", "/p/x", "日本語", "game"},
      {"Ünïcödé Quest", "/p/x", "Ünïcödé Quest", "ncd-quest"},
      {"İstanbul", "/p/x", "İstanbul", "istanbul"},
      {"--A..b__c  d--", "/p/x", "--A..b__c  d--", "a-b-c-d"},
      {"v1.2 (beta)", "/p/x", "v1.2 (beta)", "v1-2-beta"},
      {"", "/p/My Game", "My Game", "my-game"},
      {" \t ", "/p/My Game/", "My Game", "my-game"},
      {"", "/", "Game", "game"},
  };
  for (const Case& c : cases) {
    std::string display = publishDisplayName(c.name, c.folder);
    EXPECT_EQ(display, c.display) << c.name;
    EXPECT_EQ(gameSlug(display), c.slug) << c.name;
  }
}

TEST(PublishNames, PlatformByArchiveName) {
  struct Case {
    const char* file;
    std::optional<std::string> platform;
  } cases[] = {
      {"game-windows.zip", "windows-x86_64"}, {"Game-WIN64.zip", "windows-x86_64"},
      {"game-win-x86_64.zip", "windows-x86_64"}, {"game-linux.zip", "linux-x86_64"},
      {"game.x86_64.zip", "linux-x86_64"},     {"game-win32.zip", std::nullopt},
      {"game-mac.zip", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(releasePlatform(c.file), c.platform) << c.file;
}

TEST(PublishNames, LaunchEntryBySuffixPreference) {
  std::vector<std::string> windows{"run.bat", "bin/Game.EXE", "tools/x.cmd", "other.exe"};
  EXPECT_EQ(pickLaunchEntry(windows, "windows-x86_64"), "bin/Game.EXE");
  EXPECT_EQ(pickLaunchEntry({"a.bat", "b.cmd"}, "windows-x86_64"), "b.cmd");
  std::vector<std::string> linux{"start.sh", "Game.x86_64", "tool.py"};
  EXPECT_EQ(pickLaunchEntry(linux, "linux-x86_64"), "Game.x86_64");
  EXPECT_EQ(pickLaunchEntry({"tool.PY", "start.SH"}, "linux-x86_64"), "start.SH");
  EXPECT_EQ(pickLaunchEntry({"game.exe"}, "linux-x86_64"), std::nullopt);
  EXPECT_EQ(pickLaunchEntry({"readme.txt"}, "windows-x86_64"), std::nullopt);
}

TEST(ReleaseArchives, FoundInFolderOrderWithPlatformByName) {
  TempTree t;
  testing::writeZip(t / "p/build/releases/game-windows.zip", {ZipItem::file("g.exe", "x")});
  testing::writeZip(t / "p/dist/game-linux.zip", {ZipItem::file("g.sh", "x")});
  testing::writeZip(t / "p/build/game-linux.ZIP", {ZipItem::file("g.sh", "x")});
  testing::writeZip(t / "p/game-win64.zip", {ZipItem::file("g.exe", "x")});
  t.file("p/readme.zip", "no platform in the name");
  t.file("p/windows.zip.txt", "not a zip name");
  t.file("p/build/releases/deeper/game-linux.zip", "not looked at");

  std::vector<std::string> found;
  for (const ReleaseArchive& a : findReleaseArchives(t / "p"))
    found.push_back(a.platform + " " + fs::relative(a.path, t / "p").string());
  EXPECT_EQ(found, (std::vector<std::string>{"windows-x86_64 build/releases/game-windows.zip",
                                             "linux-x86_64 dist/game-linux.zip",
                                             "linux-x86_64 build/game-linux.ZIP",
                                             "windows-x86_64 game-win64.zip"}));
}

TEST(ZipListing, CentralDirectoryNamesAsAReleaseListing) {
  TempTree t;
  testing::writeZip(t / "a.zip", {ZipItem::folder("Game/"), ZipItem::file("Game\\bin\\Game.exe", "x"),
                                  ZipItem::file(" spaced.bat ", "x"), ZipItem::file("bad\xff.sh", "x"),
                                  ZipItem::file("z.txt", "x")});
  auto names = zipEntryNames(t / "a.zip");
  ASSERT_TRUE(names);
  EXPECT_EQ(releaseListing(*names),
            (std::vector<std::string>{"Game/bin/Game.exe", "spaced.bat", "bad\xEF\xBF\xBD.sh", "z.txt"}));

  t.file("junk.zip", "this is not a zip archive");
  EXPECT_EQ(zipEntryNames(t / "junk.zip"), std::nullopt);
  testing::writeZip(t / "empty.zip", {});
  t.file("empty.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_EQ(zipEntryNames(t / "empty.zip"), std::nullopt);
  EXPECT_EQ(zipEntryNames(t / "missing.zip"), std::nullopt);
}

// A project with a Windows zip in build/releases and a Linux zip in build.
struct Project {
  TempTree t;
  fs::path home = t.folder("home");
  fs::path folder = t.folder("home/Projects/Space Duel");
  fs::path windowsZip = folder / "build/releases/space-duel-windows.zip";
  fs::path linuxZip = folder / "build/space-duel-linux.zip";
  Project() {
    testing::writeZip(windowsZip, {ZipItem::file("run.bat", "@echo off"), ZipItem::folder("bin/"),
                                   ZipItem::file("bin/Space Duel.EXE", std::string(70000, 'w'))});
    testing::writeZip(linuxZip, {ZipItem::executable("start.sh", "#!/bin/sh\n"),
                                 ZipItem::executable("SpaceDuel.x86_64", std::string(50000, 'l'))});
  }
};

std::string fileSha256(const fs::path& file) {
  std::string error;
  return net::sha256HexOfFile(file, error);
}

class PublishToServer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto binary = testing::serverBinary();
    if (!binary) GTEST_SKIP() << "this build has no brisel-server";
    server = std::make_unique<BriselServer>(*binary, std::vector<std::string>{"--invite", "Tok_en42"});
    connection = std::make_unique<net::ServerConnection>(http, [this] { return server->base(); }, "Tok_en42");
    // Publishing is for a signed-in user.
    connection->setSession(server->createAccount("studio", scratch.folder("account"), "Tok_en42"));
  }
  PublishContext context(const fs::path& home) {
    return PublishContext{*connection, home, [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1767225600)); }};
  }
  nlohmann::json manifest(const std::string& gameId) {
    net::HttpResult r = http.get(connection->request(server->base() + "/games/manifest/" + gameId + ".json"));
    EXPECT_EQ(r.status, 200) << r.error << r.body;
    return nlohmann::json::parse(r.body);
  }

  net::HttpClient http;
  TempTree scratch;
  std::unique_ptr<BriselServer> server;
  std::unique_ptr<net::ServerConnection> connection;
};

TEST_F(PublishToServer, UploadsEachArchiveAndTheManifestNamesThem) {
  Project p;
  PublishContext ctx = context(p.home);
  PublishResult result = publishGame("~/Projects/Space Duel", "  Space Duel! ", ctx);
  ASSERT_TRUE(result.answer) << result.error << server->log();
  EXPECT_EQ(result.answer->message, "Published Space Duel! for 2 platform(s).");
  EXPECT_EQ(result.answer->published, (std::vector<std::string>{"windows-x86_64", "linux-x86_64"}));

  nlohmann::json m = manifest("space-duel");
  EXPECT_EQ(m["game_id"], "space-duel");
  EXPECT_EQ(m["game"], "Space Duel!");
  EXPECT_EQ(m["version"], "1767225600");
  EXPECT_EQ(m["packages"]["windows-x86_64"]["launch"], "bin/Space Duel.EXE");
  EXPECT_EQ(m["packages"]["windows-x86_64"]["sha256"], fileSha256(p.windowsZip));
  EXPECT_EQ(m["packages"]["windows-x86_64"]["size"], fs::file_size(p.windowsZip));
  EXPECT_EQ(m["packages"]["linux-x86_64"]["launch"], "SpaceDuel.x86_64");
  EXPECT_EQ(m["packages"]["linux-x86_64"]["sha256"], fileSha256(p.linuxZip));

  // The package the manifest names is the uploaded archive, byte for byte.
  fs::path back = p.t / "back.zip";
  std::string url = server->base() + m["packages"]["linux-x86_64"]["url"].get<std::string>();
  net::HttpResult r = http.downloadToFile(connection->request(url), back);
  ASSERT_TRUE(r.answered()) << r.error;
  EXPECT_EQ(fileSha256(back), fileSha256(p.linuxZip));
}

TEST_F(PublishToServer, FailuresGiveTheirTexts) {
  Project p;
  TempTree other;
  other.file("afile", "x");
  testing::writeZip(other / "nolaunch/game-linux.zip", {ZipItem::file("readme.txt", "x")});
  other.file("junk/dist/game-windows.zip", "not a zip");
  other.folder("empty/build/releases");
  PublishContext ctx = context(p.home);
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {(other / "missing").string(), "Game project folder was not found."},
      {(other / "afile").string(), "Game project folder was not found."},
      {"~/Projects/Nope", "Game project folder was not found."},
      {(other / "empty").string(), "No release ZIPs found. Export the game first, then import again."},
      {(other / "nolaunch").string(), "No launch file found in " + (other / "nolaunch/game-linux.zip").string()},
      {(other / "junk").string(), "Could not inspect release zip. Install unzip and try again."},
  };
  for (const Case& c : cases) {
    PublishResult r = publishGame(c.path, "", ctx);
    EXPECT_FALSE(r.answer) << c.path;
    EXPECT_EQ(r.error, c.error) << c.path;
  }

  // Without the invite the server refuses the upload: the HTTP client's text.
  net::ServerConnection uninvited(http, [this] { return server->base(); }, "");
  PublishContext bare{uninvited, p.home};
  PublishResult refused = publishGame(p.folder.string(), "", bare);
  ASSERT_FALSE(refused.answer);
  EXPECT_NE(refused.error.find("HTTP status 40"), std::string::npos) << refused.error;
}

TEST(PublishRequest, StreamsEachArchiveWithItsQueryAndStopsAtTheFirstFailedUpload) {
  Project p;
  net::testing::TestHttpServer fixture([](const net::testing::RecordedRequest& r) {
    return r.query().find("platform=linux") != std::string::npos ? net::testing::Reply::with(500, "no")
                                                                  : net::testing::Reply::with(200, "{}");
  });
  net::HttpClient http;
  net::ServerConnection connection(http, [&] { return fixture.base(); }, "");
  PublishContext ctx{connection, p.home, [] { return std::chrono::system_clock::time_point(std::chrono::seconds(42)); }};
  PublishResult result = publishGame(p.folder.string(), "Space Duel!", ctx);
  ASSERT_FALSE(result.answer);
  EXPECT_EQ(result.error, "The server answered with HTTP status 500.");

  auto requests = fixture.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target,
            "/games/publish?name=Space%20Duel%21&game_id=space-duel&platform=windows-x86_64"
            "&launch=bin%2FSpace%20Duel.EXE&version=42");
  EXPECT_EQ(requests[0].headers.at("content-length"), std::to_string(fs::file_size(p.windowsZip)));
  EXPECT_EQ(requests[0].bodySha256, fileSha256(p.windowsZip));
  EXPECT_EQ(requests[1].bodySha256, fileSha256(p.linuxZip));
}

TEST(PublishRequest, TwoArchivesOfOnePlatformAreBothUploaded) {
  TempTree t;
  testing::writeZip(t / "p/build/releases/a-windows.zip", {ZipItem::file("a.exe", "a")});
  testing::writeZip(t / "p/dist/b-win64.zip", {ZipItem::file("b.exe", "b")});
  net::testing::TestHttpServer fixture(net::testing::TestHttpServer::always(net::testing::Reply::with(200, "{}")));
  net::HttpClient http;
  net::ServerConnection connection(http, [&] { return fixture.base(); }, "");
  PublishContext ctx{connection, t.root()};
  PublishResult result = publishGame((t / "p").string(), "", ctx);
  ASSERT_TRUE(result.answer) << result.error;
  EXPECT_EQ(result.answer->message, "Published p for 2 platform(s).");
  EXPECT_EQ(result.answer->published, (std::vector<std::string>{"windows-x86_64", "windows-x86_64"}));
  auto requests = fixture.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].target.find("launch=a.exe"), std::string::npos);
  EXPECT_NE(requests[1].target.find("launch=b.exe"), std::string::npos);
  EXPECT_EQ(requests[0].query().substr(requests[0].query().find("&version=")),
            requests[1].query().substr(requests[1].query().find("&version=")));
}

TEST(PublishRequest, AnUnreachableServerGivesTheClientsText) {
  Project p;
  net::HttpClient http;
  std::string base = net::testing::refusingBase();
  net::ServerConnection connection(http, [&] { return base; }, "");
  PublishContext ctx{connection, p.home};
  PublishResult result = publishGame(p.folder.string(), "", ctx);
  ASSERT_FALSE(result.answer);
  EXPECT_FALSE(result.error.empty());
}

}  // namespace
}  // namespace brisel::games
