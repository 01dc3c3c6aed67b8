// The pure rules of the self-update: version order, the manifest's strict reading, the channel
// list, the package address, and the hand-over scripts of both systems.
#include "native/update/app_manifest.hpp"
#include "native/update/channels.hpp"
#include "native/update/check.hpp"
#include "native/update/handover_scripts.hpp"
#include "native/update/install.hpp"
#include "native/update/version.hpp"

#include <gtest/gtest.h>

#include <compare>
#include <sstream>
#include <string>
#include <vector>

namespace brisel::update {
namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(VersionComparison, OrdersVersionTexts) {
  struct Case {
    const char* a;
    const char* b;
    int expected;  // -1 less, 0 equal, 1 greater
  };
  const Case cases[] = {
      {"2.8.10", "2.8.9", 1},
      {"2.9", "2.8.9", 1},
      {"2.8.9", "v2.8.9", 0},
      {"2.8.9", "2.8.9.0", 0},
      {"2.8.9-beta", "2.8.9", 0},
      {"2.8.9-1", "2.8.9", 1},
      {"2.8.9+5", "2.8.9", 1},
      {"  v2.8.9\t\n", "2.8.9", 0},
      {"vvv3", "2.99.99", 1},
      {"V3.0.0", "2.8.9", -1},          // only lower-case "v" is removed: "V3" reads as 0
      {"2..9", "2.0.9", 0},             // an empty piece counts as 0
      {"2.8.9.1", "2.8.9", 1},          // a fourth piece still counts
      {"2.8", "2.8.0.0.0", 0},
      {"18446744073709551615", "18446744073709551614", 1},  // the largest 64-bit value
      {"18446744073709551616", "0", 0},                     // one beyond counts as 0
      {"99999999999999999999.1", "0.1", 0},
      {"2.8.9x", "2.8.0", 0},           // other characters make the piece 0
      {"", "0.0.0", 0},
      {"1.2.3", "1.2.4", -1},
  };
  for (const Case& c : cases) {
    auto order = compareVersions(c.a, c.b);
    int got = order < 0 ? -1 : (order > 0 ? 1 : 0);
    EXPECT_EQ(got, c.expected) << '"' << c.a << "\" vs \"" << c.b << '"';
  }
}

TEST(AppManifestReading, AcceptsAWellFormedManifestAndIgnoresOtherMembers) {
  AppManifestRead read = parseAppManifest(R"({"version":"2.9.0","notes":"x","packages":{
      "linux-x86_64":{"url":"/builds/a.bin","sha256":"AB","size":12,"kind":"Installer","extra":1},
      "windows-x86_64":{"url":"https://h/b.exe","sha256":null,"size":null}}})");
  ASSERT_TRUE(read.manifest) << read.error;
  EXPECT_EQ(read.manifest->version, "2.9.0");
  const AppPackage* linux = read.manifest->package("linux-x86_64");
  ASSERT_NE(linux, nullptr);
  EXPECT_EQ(linux->url, "/builds/a.bin");
  EXPECT_EQ(linux->sha256, "AB");
  EXPECT_EQ(linux->size, 12u);
  EXPECT_TRUE(linux->isInstaller());
  const AppPackage* windows = read.manifest->package("windows-x86_64");
  ASSERT_NE(windows, nullptr);
  EXPECT_FALSE(windows->sha256);
  EXPECT_FALSE(windows->size);
  EXPECT_FALSE(windows->isInstaller());
}

TEST(AppManifestReading, RefusesBrokenManifestsWithAClearText) {
  struct Case {
    std::string body;
    const char* error;
  };
  const Case cases[] = {
      {"not json", "The update manifest is not valid JSON."},
      {"[1]", "The update manifest must be a JSON object."},
      {R"({"packages":{}})", "The update manifest has no version."},
      {R"({"version":"2.9.0"})", "The update manifest has no packages."},
      {R"({"version":290,"packages":{}})", "The update manifest's version must be text."},
      {R"({"version":"2.9.0","packages":[]})", "The update manifest's packages must be an object."},
      {R"({"version":"2.9.0","version":"3.0.0","packages":{}})", "The update manifest gives the member \"version\" twice."},
      {R"({"version":"2.9.0","packages":{"linux-x86_64":{"url":"a","url":"b"}}})",
       "The update manifest gives the member \"url\" twice."},
      {R"({"version":"2.9.0","packages":{"linux-x86_64":{"sha256":"ab"}}})",
       "The update manifest's package \"linux-x86_64\" has no url."},
      {R"({"version":"2.9.0","packages":{"linux-x86_64":"https://h/a"}})",
       "The update manifest's package \"linux-x86_64\" must be an object."},
      {R"({"version":"2.9.0","packages":{"linux-x86_64":{"url":"a","size":-1}}})",
       "The update manifest's package \"linux-x86_64\" size must be a whole number of bytes."},
      {R"({"version":"2.9.0","packages":{"linux-x86_64":{"url":"a","sha256":7}}})",
       "The update manifest's package \"linux-x86_64\" sha256 must be text."},
      {std::string(40, '[') + std::string(40, ']'), "The update manifest is nested too deeply."},
      {"{\"version\":\"" + std::string(1024 * 1024, 'x') + "\",\"packages\":{}}",
       "The update manifest is larger than 1048576 bytes."},
  };
  for (const Case& c : cases) {
    AppManifestRead read = parseAppManifest(c.body);
    EXPECT_FALSE(read.manifest) << c.body.substr(0, 80);
    EXPECT_EQ(read.error, c.error) << c.body.substr(0, 80);
  }
}

TEST(UpdateChannels, TrailingSlashesGoAndEmptyEntriesAreDropped) {
  EXPECT_EQ(channelList({"https://a.example/", "///", "", "https://b.example//", "https://c.example"}),
            (std::vector<std::string>{"https://a.example", "https://b.example", "https://c.example"}));
  EXPECT_EQ(buildChannels(std::string("https://127.0.0.1:9/")), (std::vector<std::string>{"https://127.0.0.1:9"}));
}

TEST(UpdateCheckAnswer, AvailableOnlyWithANewerVersionAndAPackageForThisHost) {
  AppManifest manifest{"2.9.0", {{"linux-x86_64", AppPackage{"a"}}}};
  EXPECT_EQ(checkAnswer(checkAgainst(manifest, "linux-x86_64")).dump(),
            R"({"available":true,"current":"2.8.9","latest":"2.9.0"})");
  EXPECT_EQ(checkAnswer(checkAgainst(manifest, "windows-x86_64")).dump(),
            R"({"available":false,"current":"2.8.9","latest":"2.9.0"})");
  manifest.version = "v2.8.9";
  EXPECT_EQ(checkAnswer(checkAgainst(manifest, "linux-x86_64")).dump(),
            R"({"available":false,"current":"2.8.9","latest":"v2.8.9"})");
}

TEST(UpdateWatcher, WaitsFourSecondsThenSixHoursAndAnnouncesOnlyAnAvailableUpdate) {
  std::vector<long long> waits;
  std::vector<std::string> announced;
  std::vector<ManifestFetch> answers = {
      ManifestFetch{std::nullopt, "", "https://u/brisel-manifest.json: refused"},
      ManifestFetch{AppManifest{"2.8.9", {{"linux-x86_64", AppPackage{"a"}}}}, "https://u", ""},
      ManifestFetch{AppManifest{"2.9.1", {{"linux-x86_64", AppPackage{"a"}}}}, "https://u", ""},
  };
  std::size_t next = 0;
  WatcherHooks hooks;
  hooks.fetch = [&] { return answers[next++]; };
  hooks.announce = [&](std::string payload) { announced.push_back(payload); };
  hooks.wait = [&](std::chrono::seconds time) {
    waits.push_back(time.count());
    return next < answers.size();
  };
  runUpdateWatcher("linux-x86_64", hooks);
  EXPECT_EQ(waits, (std::vector<long long>{4, 21600, 21600, 21600}));
  EXPECT_EQ(announced, (std::vector<std::string>{R"({"available":true,"current":"2.8.9","latest":"2.9.1"})"}));
}

TEST(PackageAddressRule, ResolvesRelativePathsAndRefusesOtherSchemes) {
  struct Case {
    const char* url;
    const char* base;
    const char* address;
    const char* error;
  };
  const Case cases[] = {
      {"/builds/app.bin", "https://u.example/", "https://u.example/builds/app.bin", ""},
      {"  builds/app.bin\n", "https://u.example/channel", "https://u.example/channel/builds/app.bin", ""},
      {"https://cdn.example/app.bin", "https://u.example", "https://cdn.example/app.bin", ""},
      {" \t ", "https://u.example", "", "Update manifest package URL is empty."},
      {"http://cdn.example/app.bin", "https://u.example", "",
       "The update package address http://cdn.example/app.bin is refused: only https:// addresses are downloaded."},
      {"ftp://cdn.example/app.bin", "https://u.example", "",
       "The update package address ftp://cdn.example/app.bin is refused: only https:// addresses are downloaded."},
      {"//cdn.example/app.bin", "https://u.example", "",
       "The update package address //cdn.example/app.bin is refused: only https:// addresses are downloaded."},
  };
  for (const Case& c : cases) {
    PackageAddress got = packageAddress(c.url, c.base);
    EXPECT_EQ(got.url, c.address) << c.url;
    EXPECT_EQ(got.error, c.error) << c.url;
  }
}

TEST(WindowsHandOver, InstallerScriptQuotesPathsForPowerShell) {
  EXPECT_EQ(installerHandOverScript(4242, R"(C:\Users\Ann O'Neil\AppData\Local\Temp\brisel-update\brisel-update-installer.exe)",
                                    kInstallerArguments),
            "$ErrorActionPreference = 'Stop'; while (Get-Process -Id 4242 -ErrorAction SilentlyContinue) "
            "{ Start-Sleep -Milliseconds 250 }; $p = Start-Process -FilePath "
            "'C:\\Users\\Ann O''Neil\\AppData\\Local\\Temp\\brisel-update\\brisel-update-installer.exe' "
            "-ArgumentList '/S /UPDATE /NS /R' -Verb RunAs -Wait -PassThru; "
            "if ($p.ExitCode -ne 0 -and $p.ExitCode -ne 3010) { exit $p.ExitCode }");
  EXPECT_EQ(powerShellQuoted("it''s"), "'it''''s'");
}

TEST(WindowsHandOver, SwapBatchIsTwentyExactLines) {
  ExecutableSwapPaths paths{R"(C:\Program Files\Brisel "Beta")",
                            R"(C:\Users\Ann O'Neil\AppData\Local\Temp\brisel-update\Brisel.exe)",
                            R"(C:\Program Files\Brisel "Beta"\Brisel.exe)",
                            R"(C:\Users\Ann O'Neil\AppData\Local\Temp\brisel-update\Brisel.ico)",
                            R"(C:\Program Files\Brisel "Beta"\Brisel.ico)"};
  const std::string script = executableSwapBatch(paths);
  const std::vector<std::string> expected = {
      R"(@echo off)",
      R"(title Brisel Updater)",
      R"(echo Updating Brisel...)",
      R"(timeout /t 1 /nobreak >nul)",
      R"(taskkill /IM Brisel.exe /F >nul 2>nul)",
      R"(mkdir "C:\Program Files\Brisel "Beta"" >nul 2>nul)",
      R"(:copy_exe)",
      R"(for /L %%I in (1,1,30) do ()",
      R"(  copy /Y "C:\Users\Ann O'Neil\AppData\Local\Temp\brisel-update\Brisel.exe" "C:\Program Files\Brisel "Beta"\Brisel.exe" >nul 2>nul)",
      R"(  if not errorlevel 1 goto copied_exe)",
      R"(  timeout /t 1 /nobreak >nul)",
      R"())",
      R"(echo Brisel could not copy the update.)",
      R"(pause)",
      R"(exit /b 1)",
      R"(:copied_exe)",
      R"(copy /Y "C:\Users\Ann O'Neil\AppData\Local\Temp\brisel-update\Brisel.ico" "C:\Program Files\Brisel "Beta"\Brisel.ico" >nul 2>nul)",
      R"(attrib +h "C:\Program Files\Brisel "Beta"\Brisel.ico" >nul 2>nul)",
      R"(start "" "C:\Program Files\Brisel "Beta"\Brisel.exe")",
      R"(exit /b 0)",
  };
  EXPECT_EQ(lines(script), expected);
  ASSERT_FALSE(script.empty());
  EXPECT_EQ(script.back(), '\n');
  EXPECT_EQ(script.find('\r'), std::string::npos);
}

TEST(LinuxHandOver, ShQuotingKeepsEveryCharacter) {
  EXPECT_EQ(shQuoted("/tmp/Ann's app/$HOME `x`"), "'/tmp/Ann'\\''s app/$HOME `x`'");
  EXPECT_EQ(shQuoted(""), "''");
}

}  // namespace
}  // namespace brisel::update
