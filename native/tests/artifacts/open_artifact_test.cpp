// Opening a shared file: the answer comes at once, the copy is complete later, and only then is
// the system's open action (a stand-in xdg-open on PATH here) given the file.
#include "native/artifacts/open_artifact.hpp"
#include "native/tests/artifacts/archive_tools.hpp"
#include "native/tests/net/test_http_server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace fs = std::filesystem;

namespace brisel::artifacts {
namespace {

using net::testing::Reply;
using net::testing::TestHttpServer;
using testing::TempTree;

const std::chrono::system_clock::time_point kNow{std::chrono::milliseconds(1765000000123)};

// Waits (up to 20 s) for a condition another thread brings about.
template <typename Condition>
bool eventually(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(LocalCopy, PathInBriselArtifactsWithTheSafeName) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {
      {"Game Build.zip", "1765000000123-Game Build.zip"},
      {"../up/and\\away.txt", "1765000000123-away.txt"},
      {"...", "1765000000123-artifact"},
      {"a#b?.png", "1765000000123-a_b_.png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(localCopyPath("/tmp", kNow, c.name), fs::path("/tmp/brisel-artifacts") / c.file) << c.name;
}

// A stand-in for the desktop's opener: writes the path it was given, and a copy of the file's
// bytes as they were at that moment, into the test's folder.
class OpenWithFakeOpener : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path bin = t.folder("bin");
    t.file("bin/xdg-open", "#!/bin/sh\ncat \"$1\" > '" + (t / "opened-bytes").string() + ".part'\n"
                           "printf '%s' \"$1\" > '" + (t / "opened-path").string() + ".part'\n"
                           "mv '" + (t / "opened-bytes").string() + ".part' '" + (t / "opened-bytes").string() + "'\n"
                           "mv '" + (t / "opened-path").string() + ".part' '" + (t / "opened-path").string() + "'\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    oldPath = path ? path : "";
    ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", oldPath.c_str(), 1); }

  TempTree t;
  std::string oldPath;
  net::HttpClient http;
};

TEST_F(OpenWithFakeOpener, AnswersBeforeTheDownloadThenOpensTheCompleteFile) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  const std::string body(300000, 'z');
  TestHttpServer fixture([&](const net::testing::RecordedRequest&) {
    released.wait();  // the body only comes once the test has its answer
    return Reply::with(200, body);
  });
  net::ServerConnection connection(http, [&] { return fixture.base(); }, "Tok");
  OpenContext context{.server = connection, .tempFolder = t.folder("tmp")};
  context.now = [] { return kNow; };

  OpenOutcome out = openArtifact(fixture.base() + "/files/dm-ann-bob/Game%20Build.zip?invite=Tok", "Game Build.zip", context);
  ASSERT_EQ(out.error, "");
  EXPECT_EQ(out.copy, t / "tmp/brisel-artifacts/1765000000123-Game Build.zip");
  EXPECT_FALSE(fs::exists(t / "opened-path"));
  release.set_value();

  ASSERT_TRUE(eventually([&] { return fs::exists(t / "opened-path"); })) << "the opener was never started";
  EXPECT_EQ(testsupport::readFile(t / "opened-path"), out.copy.string());
  EXPECT_EQ(testsupport::readFile(t / "opened-bytes"), body);  // complete when opened
  auto requests = fixture.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/files/dm-ann-bob/Game%20Build.zip?invite=Tok");  // not given a second one
  EXPECT_EQ(requests[0].headers.at("x-brisel-invite"), "Tok");
}

TEST_F(OpenWithFakeOpener, FailedDownloadOpensNothing) {
  std::atomic<int> served{0};
  TestHttpServer fixture([&](const net::testing::RecordedRequest&) {
    ++served;
    return Reply::with(404, "File not found.");
  });
  net::ServerConnection connection(http, [&] { return fixture.base(); }, "");
  std::promise<fs::path> opened;
  OpenContext context{.server = connection, .tempFolder = t.folder("tmp")};
  // The download thread's last step is the open action; a failed download never reaches it, so
  // the test waits for the request and then for the thread to finish through a second call.
  context.open = [&](const fs::path& p) { opened.set_value(p); };
  OpenOutcome failed = openArtifact(fixture.base() + "/files/r/missing.txt", "missing.txt", context);
  ASSERT_EQ(failed.error, "");
  ASSERT_TRUE(eventually([&] { return served.load() == 1; }));

  TestHttpServer good(TestHttpServer::always(Reply::with(200, "ok")));
  OpenOutcome later = openArtifact(good.base() + "/files/r/present.txt", "present.txt", context);
  auto result = opened.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(result.get(), later.copy);  // the only file opened is the one that downloaded
}

TEST_F(OpenWithFakeOpener, AddressElsewhereGetsNoInviteNorSession) {
  TestHttpServer server(TestHttpServer::always(Reply::with(200, "s")));
  TestHttpServer elsewhere(TestHttpServer::always(Reply::with(200, "e")));
  net::ServerConnection connection(http, [&] { return server.base(); }, "Tok");
  connection.setSession(std::string(64, 'b'));
  std::promise<void> done;
  OpenContext context{.server = connection, .tempFolder = t.folder("tmp")};
  context.open = [&](const fs::path&) { done.set_value(); };
  openArtifact(elsewhere.base() + "/x.txt", "x.txt", context);
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  auto requests = elsewhere.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/x.txt");
  EXPECT_FALSE(requests[0].hasHeader("x-brisel-invite"));
  EXPECT_FALSE(requests[0].hasHeader("x-brisel-session"));
}

TEST(OpenArtifactFolder, FolderThatCannotBeMadeIsTheError) {
  TempTree t;
  t.file("blocker", "a file where the temporary folder should be");
  net::HttpClient http;
  net::ServerConnection connection(http, [] { return std::string("http://127.0.0.1:9"); }, "");
  OpenContext context{.server = connection, .tempFolder = t / "blocker"};
  OpenOutcome out = openArtifact("http://127.0.0.1:9/x", "x", context);
  EXPECT_EQ(out.copy, fs::path());
  EXPECT_EQ(out.error.rfind((t / "blocker/brisel-artifacts").string() + ": ", 0), 0u) << out.error;
}

}  // namespace
}  // namespace brisel::artifacts
