// The check and the verified download against a real HTTPS update channel on loopback.
#include "native/tests/update/update_channel.hpp"
#include "native/update/channels.hpp"
#include "native/update/check.hpp"
#include "native/update/install.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

namespace brisel::update {
namespace {

using testing::TrustedAuthority;
using testing::UpdateChannel;
namespace fs = std::filesystem;

// "hello update" and its digest, worked out with sha256sum.
constexpr const char* kPackage = "hello update";
constexpr const char* kPackageSha = "ed70ed98d448ff57ee2b137e52bfcc54729095de8dd049f8432c1bbc06581687";
constexpr const char* kPackageShaUpper = "ED70ED98D448FF57EE2B137E52BFCC54729095DE8DD049F8432C1BBC06581687";

class UpdateChannelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { channel_ = new UpdateChannel(); }
  static void TearDownTestSuite() {
    delete channel_;
    channel_ = nullptr;
  }
  void SetUp() override {
    trust_.emplace(channel_->authority());
    channel_->clearLog();
    work_ = testsupport::makeTempFolder("brisel-update-work");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(work_, ec);
    trust_.reset();
  }

  UpdateSource source(std::vector<std::string> channels = {}, std::string invite = "") const {
    if (channels.empty()) channels = {channel_->base()};
    return {http_, std::move(channels), std::move(invite)};
  }
  InstallContext context() {
    InstallContext c{source(), "linux-x86_64", work_ / "brisel-update", diagnostics_};
    c.wait = [this](std::chrono::milliseconds time) { waits_.push_back(time.count()); };
    return c;
  }
  std::vector<std::string> diagnosticLines() const {
    std::vector<std::string> lines;
    std::istringstream in(diagnostics_.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static UpdateChannel* channel_;
  net::HttpClient http_;
  std::optional<TrustedAuthority> trust_;
  fs::path work_;
  std::ostringstream diagnostics_;
  std::vector<long long> waits_;
};
UpdateChannel* UpdateChannelTest::channel_ = nullptr;

TEST_F(UpdateChannelTest, CheckReadsNewerEqualAndOtherPlatformManifests) {
  struct Case {
    const char* manifest;
    const char* answer;
  };
  const Case cases[] = {
      {R"({"version":"2.9.0","packages":{"linux-x86_64":{"url":"/b/app.bin"}}})",
       R"({"available":true,"current":"2.8.9","latest":"2.9.0"})"},
      {R"({"version":"v2.8.9","packages":{"linux-x86_64":{"url":"/b/app.bin"}}})",
       R"({"available":false,"current":"2.8.9","latest":"v2.8.9"})"},
      {R"({"version":"3.0.0","packages":{"windows-x86_64":{"url":"/b/app.exe"}}})",
       R"({"available":false,"current":"2.8.9","latest":"3.0.0"})"},
  };
  for (const Case& c : cases) {
    channel_->publish("brisel-manifest.json", c.manifest);
    CheckResult result = checkForUpdate(source(), "linux-x86_64");
    ASSERT_TRUE(result.check) << result.error;
    EXPECT_EQ(checkAnswer(*result.check).dump(), c.answer);
  }
}

TEST_F(UpdateChannelTest, FetchTriesChannelsInOrderAndNamesTheLastFailure) {
  channel_->publish("brisel-manifest.json", R"({"version":"2.9.0","packages":{}})");
  channel_->publish("dup/brisel-manifest.json", R"({"version":"2.9.0","packages":{},"version":"9"})");
  const std::string base = channel_->base();

  ManifestFetch found = fetchAppManifest(source({base + "/missing", base + "/"}, "t0k en"));
  ASSERT_TRUE(found.manifest) << found.error;
  EXPECT_EQ(found.base, base);
  EXPECT_EQ(channel_->requests(), nlohmann::json::parse(R"([
      {"path":"/missing/brisel-manifest.json","invite":"t0k en","header":"t0k en"},
      {"path":"/brisel-manifest.json","invite":"t0k en","header":"t0k en"}])"));

  ManifestFetch missing = fetchAppManifest(source({base + "/dup", base + "/missing/"}));
  EXPECT_FALSE(missing.manifest);
  EXPECT_EQ(missing.error, base + "/missing/brisel-manifest.json: The server answered with HTTP status 404.");

  ManifestFetch duplicated = fetchAppManifest(source({base + "/dup"}));
  EXPECT_EQ(duplicated.error,
            base + "/dup/brisel-manifest.json: The update manifest gives the member \"version\" twice.");

  ManifestFetch none = fetchAppManifest(UpdateSource{http_, {}, ""});
  EXPECT_EQ(none.error, "No Brisel update channel is reachable.");
}

// The command itself, as the page calls it: brisel-cli runs the same handler.
TEST_F(UpdateChannelTest, TheCheckCommandAnswersThroughTheBridge) {
  auto invoke = [&](const std::string& channel) {
    std::string command = "BRISEL_UPDATE_CHANNEL='" + channel + "' BRISEL_CA_BUNDLE='" + channel_->authority().string() +
                          "' " + BRISEL_CLI_PATH + " invoke check_brisel_update 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char chunk[512];
    while (std::size_t got = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, got);
    int status = pclose(pipe);
    return std::make_pair(WEXITSTATUS(status), out);
  };
  channel_->publish("brisel-manifest.json", R"({"version":"2.10.0","packages":{"linux-x86_64":{"url":"/b/app.bin"}}})");
  EXPECT_EQ(invoke(channel_->base() + "/"),
            std::make_pair(0, std::string(R"({"available":true,"current":"2.8.9","latest":"2.10.0"})" "\n")));
  EXPECT_EQ(invoke(channel_->base() + "/nowhere"),
            std::make_pair(1, channel_->base() + "/nowhere/brisel-manifest.json: The server answered with HTTP status 404.\n"));
}

TEST_F(UpdateChannelTest, AnUntrustedCertificateIsRefused) {
  channel_->publish("brisel-manifest.json", R"({"version":"2.9.0","packages":{}})");
  trust_.reset();  // the test authority is not trusted without the setting
  ManifestFetch fetch = fetchAppManifest(source());
  EXPECT_FALSE(fetch.manifest);
  EXPECT_EQ(fetch.error.rfind(channel_->base() + "/brisel-manifest.json: ", 0), 0u) << fetch.error;
  EXPECT_NE(fetch.error.find("certificate"), std::string::npos) << fetch.error;
}

TEST_F(UpdateChannelTest, InstallAnswersUpToDateWithoutTouchingAnythingButTheWorkFolder) {
  const char* manifests[] = {
      R"({"version":"2.8.9","packages":{"linux-x86_64":{"url":"/b/app.bin","sha256":"00"}}})",
      R"({"version":"9.0.0","packages":{"windows-x86_64":{"url":"/b/app.exe","sha256":"00"}}})",
  };
  for (const char* manifest : manifests) {
    channel_->publish("brisel-manifest.json", manifest);
    channel_->clearLog();
    InstallContext c = context();
    InstallResult result = installUpdate(c);
    EXPECT_EQ(result.answer, "Up to date") << manifest;
    EXPECT_EQ(result.error, "") << manifest;
    EXPECT_TRUE(fs::is_directory(work_ / "brisel-update"));
    EXPECT_TRUE(fs::is_empty(work_ / "brisel-update"));
    EXPECT_EQ(channel_->requestedPaths(), (std::vector<std::string>{"/brisel-manifest.json"}));
  }
}

TEST_F(UpdateChannelTest, TheWorkFolderMustBeThisUsersAlone) {
  channel_->publish("brisel-manifest.json", R"({"version":"2.8.9","packages":{}})");
  const fs::path folder = work_ / "brisel-update";

  fs::create_directories(work_ / "elsewhere");
  fs::create_directory_symlink(work_ / "elsewhere", folder);
  InstallContext linked = context();
  EXPECT_EQ(installUpdate(linked).error,
            "The update work folder " + folder.string() + " is not a folder of its own; it is not used.");
  fs::remove(folder);

  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::all);  // open to everyone, as a planted folder would be
  InstallContext open = context();
  EXPECT_EQ(installUpdate(open).answer, "Up to date");
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

  if (chown(folder.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "Needs root: giving the work folder to another user to see it refused";
  InstallContext foreign = context();
  EXPECT_EQ(installUpdate(foreign).error,
            "The update work folder " + folder.string() + " belongs to another user; it is not used.");
  EXPECT_EQ(channel_->requestedPaths(), (std::vector<std::string>{"/brisel-manifest.json"}));
}

TEST_F(UpdateChannelTest, InstallRefusesUnsafePackagesBeforeAnyDownload) {
  const std::string base = channel_->base();
  struct Case {
    std::string package;
    std::string error;
  };
  const Case cases[] = {
      {R"({"url":"/builds/app.bin"})",
       "The update manifest gives no sha256 digest for the package " + base + "/builds/app.bin, so it is not installed."},
      {R"({"url":"http://127.0.0.1:9/app.bin","sha256":")" + std::string(kPackageSha) + R"("})",
       "The update package address http://127.0.0.1:9/app.bin is refused: only https:// addresses are downloaded."},
      {R"({"url":"  ","sha256":"00"})", "Update manifest package URL is empty."},
  };
  channel_->publish("builds/app.bin", kPackage);
  for (const Case& c : cases) {
    channel_->publish("brisel-manifest.json", R"({"version":"2.9.0","packages":{"linux-x86_64":)" + c.package + "}}");
    channel_->clearLog();
    InstallContext ctx = context();
    InstallResult result = installUpdate(ctx);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.answer, "");
    EXPECT_EQ(channel_->requestedPaths(), (std::vector<std::string>{"/brisel-manifest.json"}));
    EXPECT_TRUE(fs::is_empty(work_ / "brisel-update"));
    EXPECT_EQ(diagnostics_.str(), "");
  }
}

TEST_F(UpdateChannelTest, DownloadVerifiesRelativeAndAbsoluteAddressesWithEitherLetterCase) {
  channel_->publish("builds/app.bin", kPackage);
  fs::create_directories(work_);
  struct Case {
    std::string address;
    const char* sha;
  };
  const Case cases[] = {
      {packageAddress("/builds/app.bin", channel_->base() + "/").url, kPackageSha},
      {channel_->base() + "/builds/app.bin", kPackageShaUpper},
  };
  EXPECT_EQ(cases[0].address, channel_->base() + "/builds/app.bin");
  for (const Case& c : cases) {
    diagnostics_.str("");
    InstallContext ctx = context();
    AppPackage package{"unused", std::string(c.sha), 12};
    const fs::path target = work_ / "brisel-update-package.bin";
    EXPECT_EQ(downloadVerified(c.address, package, target, ctx), "");
    EXPECT_EQ(testsupport::readFile(target), kPackage);
    EXPECT_FALSE(fs::exists(work_ / "brisel-update-package.bin.part"));
    EXPECT_EQ(diagnosticLines(), (std::vector<std::string>{
                                     "[update] downloading package attempt 1/4 from " + c.address,
                                     "[update] verified package from " + c.address}));
  }
  EXPECT_TRUE(waits_.empty());
}

TEST_F(UpdateChannelTest, FailedAttemptsAreRetriedFourTimesWithGrowingWaits) {
  channel_->publish("builds/app.bin", kPackage);
  channel_->publish("builds/moved.bin.redirect", "http://127.0.0.1:9/app.bin");
  fs::create_directories(work_);
  const std::string base = channel_->base();
  struct Case {
    std::string path;
    std::optional<std::uint64_t> size;
    const char* sha;
    std::string lastError;
  };
  const Case cases[] = {
      {"/builds/app.bin", 13, kPackageSha, "download ended early from " + base + "/builds/app.bin: got 12 of 13 bytes"},
      {"/builds/app.bin", std::nullopt, "ed70ed98d448ff57ee2b137e52bfcc54729095de8dd049f8432c1bbc06581688",
       "Update download checksum mismatch."},
      {"/builds/gone.bin", 12, kPackageSha, "The server answered with HTTP status 404."},
      // A redirect is not followed, least of all to plain http: what arrives does not verify.
      {"/builds/moved.bin", std::nullopt, kPackageSha, "Update download checksum mismatch."},
  };
  for (const Case& c : cases) {
    diagnostics_.str("");
    waits_.clear();
    channel_->clearLog();
    const std::string url = base + c.path;
    InstallContext ctx = context();
    AppPackage package{"unused", std::string(c.sha), c.size};
    const fs::path target = work_ / "brisel-update-installer.exe";
    EXPECT_EQ(downloadVerified(url, package, target, ctx), "Update download failed after retries. Last error: " + c.lastError);
    EXPECT_EQ(waits_, (std::vector<long long>{400, 800, 1200, 1600})) << c.path;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(work_ / "brisel-update-installer.exe.part"));
    std::vector<std::string> expected;
    for (int n = 1; n <= 4; ++n) {
      expected.push_back("[update] downloading package attempt " + std::to_string(n) + "/4 from " + url);
      expected.push_back("[update] package download attempt " + std::to_string(n) + "/4 failed: " + c.lastError);
    }
    EXPECT_EQ(diagnosticLines(), expected);
    EXPECT_EQ(channel_->requestedPaths(), std::vector<std::string>(4, c.path));
  }
}

TEST_F(UpdateChannelTest, AFailedDownloadLeavesAnEarlierTargetNowhere) {
  // A stale verified file of an earlier run must not survive a failing run as if it were new.
  fs::create_directories(work_);
  const fs::path target = work_ / "brisel-update-package.bin";
  std::ofstream(target) << "stale";
  std::ofstream(work_ / "brisel-update-package.bin.part") << "stale part";
  InstallContext ctx = context();
  AppPackage package{"unused", std::string(kPackageSha), 12};
  EXPECT_NE(downloadVerified(channel_->base() + "/builds/none.bin", package, target, ctx), "");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(work_ / "brisel-update-package.bin.part"));
}

}  // namespace
}  // namespace brisel::update
