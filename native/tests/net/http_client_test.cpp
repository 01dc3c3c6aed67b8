// The HTTP client against real loopback servers: answers of every kind, failures as texts,
// streamed uploads and downloads with flat memory, and the download time limit.
#include "native/net/http_client.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "native/net/sha256.hpp"
#include "native/tests/net/peak_memory.hpp"
#include "native/tests/net/test_http_server.hpp"

namespace brisel::net {
namespace {

using namespace std::chrono_literals;
using testing::peakResidentBytes;
using testing::RecordedRequest;
using testing::resetPeakResident;
using testing::Reply;
using testing::TestHttpServer;
namespace fs = std::filesystem;

HttpRequest to(const std::string& url, std::chrono::milliseconds timeout = 0ms) {
  HttpRequest request;
  request.url = url;
  request.timeout = timeout;
  return request;
}

// A scratch folder per test, removed afterwards.
class NetScratch : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("brisel-net-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writePatternFile(const fs::path& file, std::uint64_t size) {
  std::ofstream out(file, std::ios::binary);
  std::vector<char> block(1 << 20);
  for (std::uint64_t at = 0; at < size; at += block.size()) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - at));
    testing::patternBytes(at, block.data(), n);
    out.write(block.data(), static_cast<std::streamsize>(n));
  }
}

TEST(NetHttpClient, AnyStatusIsAnAnswer) {
  struct Case {
    int status;
    std::string body;
    std::string failure;
  };
  const Case cases[] = {
      {200, R"({"ok":true})", ""},
      {204, "", ""},
      {404, R"({"ok":false,"error":"Unknown game."})", "The server answered with HTTP status 404."},
      {500, "oops", "The server answered with HTTP status 500."},
      {503, "", "The server answered with HTTP status 503."},
  };
  HttpClient http;
  for (const Case& c : cases) {
    TestHttpServer server(TestHttpServer::always(Reply::with(c.status, c.body)));
    HttpResult result = http.get(to(server.base() + "/games/list"));
    EXPECT_TRUE(result.answered()) << c.status << ": " << result.error;
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.body, c.body);
    EXPECT_EQ(result.failure(), c.failure);
  }
}

TEST(NetHttpClient, SendsTheRequestAsGiven) {
  TestHttpServer server(TestHttpServer::always(Reply::with(200, "{}")));
  HttpRequest request = to(server.base() + "/games/manifest/a%20b.json?x=1");
  request.headers = {{"X-Brisel-Invite", "Tok_9"}, {"Accept", "application/json"}};
  ASSERT_TRUE(HttpClient().get(request).answered());
  RecordedRequest seen = server.requests().at(0);
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.target, "/games/manifest/a%20b.json?x=1");
  EXPECT_EQ(seen.headers["x-brisel-invite"], "Tok_9");
  EXPECT_EQ(seen.headers["accept"], "application/json");
}

TEST(NetHttpClient, NetworkFailuresAreClearTexts) {
  HttpClient http;
  // Nothing listening.
  std::string refused = testing::refusingBase();
  HttpResult r = http.get(to(refused + "/health"));
  EXPECT_FALSE(r.answered());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.error.find("connect"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find(refused.substr(7, refused.find(':', 7) - 7)), std::string::npos) << r.error;
  EXPECT_EQ(r.failure(), r.error);

  // Cut off in the middle of the body.
  TestHttpServer cutOff(TestHttpServer::always(Reply::with(200, std::string(5000, 'x')).cutAfter(1500)));
  r = http.get(to(cutOff.base() + "/x"));
  EXPECT_FALSE(r.answered());
  EXPECT_FALSE(r.error.empty());
  EXPECT_EQ(r.failure(), r.error);

  // Too late for the limit: the call returns at the limit, not when the server answers.
  TestHttpServer late(TestHttpServer::always(Reply::with(200, "late").after(3000ms)));
  auto start = std::chrono::steady_clock::now();
  r = http.get(to(late.base() + "/x", 300ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  EXPECT_FALSE(r.answered());
  EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;

  // Not an HTTP address.
  r = http.get(to("file:///etc/passwd"));
  EXPECT_FALSE(r.answered());
  EXPECT_FALSE(r.error.empty());
}

using NetUpload = NetScratch;

TEST_F(NetUpload, StreamsTheFileWithItsLength) {
  TestHttpServer server(TestHttpServer::always(Reply::with(200, R"({"ok":true,"file":{}})")));
  HttpClient http;
  for (std::uint64_t size : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{3 * 1024 * 1024 + 7}}) {
    fs::path file = folder_ / ("upload-" + std::to_string(size) + ".bin");
    writePatternFile(file, size);
    HttpResult r = http.postFile(to(server.base() + "/files/dm-ann-bob?name=a%20b.zip&from=ann"), file);
    ASSERT_TRUE(r.answered()) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"ok":true,"file":{}})");
    RecordedRequest seen = server.requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/files/dm-ann-bob?name=a%20b.zip&from=ann");
    EXPECT_EQ(seen.headers["content-length"], std::to_string(size));
    EXPECT_EQ(seen.headers["content-type"], "application/octet-stream");
    EXPECT_FALSE(seen.hasHeader("expect"));  // the body goes at once, no 100-continue round trip
    EXPECT_FALSE(seen.hasHeader("transfer-encoding"));
    EXPECT_EQ(seen.bodySize, size);
    EXPECT_EQ(seen.bodySha256, testing::patternSha256(size));
  }
}

TEST_F(NetUpload, KeepsTheCallersContentTypeAndReportsRefusals) {
  TestHttpServer server(TestHttpServer::always(Reply::with(413, R"({"ok":false,"error":"Too large."})")));
  fs::path file = folder_ / "frame.jpg";
  writePatternFile(file, 1000);
  HttpRequest request = to(server.base() + "/screen/dm-ann-bob/ann");
  request.headers = {{"Content-Type", "image/jpeg"}};
  HttpResult r = HttpClient().postFile(request, file);
  EXPECT_TRUE(r.answered());
  EXPECT_EQ(r.status, 413);
  EXPECT_EQ(r.failure(), "The server answered with HTTP status 413.");
  EXPECT_EQ(server.requests().at(0).headers["content-type"], "image/jpeg");
}

TEST_F(NetUpload, MissingFileFailsBeforeAnythingIsSent) {
  TestHttpServer server(TestHttpServer::always(Reply::with(200, "{}")));
  HttpResult r = HttpClient().postFile(to(server.base() + "/files/dm-ann-bob?name=x&from="), folder_ / "gone.zip");
  EXPECT_FALSE(r.answered());
  EXPECT_NE(r.error.find("gone.zip"), std::string::npos) << r.error;
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(NetUpload, MemoryStaysFlatForALargeFile) {
  const std::uint64_t size = 96ull << 20;
  fs::path file = folder_ / "large.zip";
  writePatternFile(file, size);
  TestHttpServer server(TestHttpServer::always(Reply::with(200, "{}")));
  resetPeakResident();
  const std::uint64_t before = peakResidentBytes();
  HttpResult r = HttpClient().postFile(to(server.base() + "/games/publish?name=g"), file);
  const std::uint64_t peak = peakResidentBytes();
  ASSERT_TRUE(r.answered()) << r.error;
  EXPECT_EQ(server.requests().at(0).bodySize, size);
  EXPECT_EQ(server.requests().at(0).bodySha256, testing::patternSha256(size));
  EXPECT_LT(peak - before, 16ull << 20) << "peak grew by " << ((peak - before) >> 20) << " MiB";
}

using NetDownload = NetScratch;

TEST_F(NetDownload, StreamsTheBodyToTheFileWithDigestAndProgress) {
  const std::uint64_t size = 96ull << 20;
  TestHttpServer server(TestHttpServer::always(Reply::with(200).generated(size)));
  fs::path file = folder_ / "package.zip";
  Sha256 digest;
  std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> progress;
  DownloadOptions options;
  options.digest = &digest;
  options.progress = [&](std::uint64_t received, std::optional<std::uint64_t> total) {
    progress.emplace_back(received, total);
  };
  resetPeakResident();
  const std::uint64_t before = peakResidentBytes();
  HttpResult r = HttpClient().downloadToFile(to(server.base() + "/games/packages/g.zip", 120s), file, options);
  const std::uint64_t peak = peakResidentBytes();
  ASSERT_TRUE(r.answered()) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.received, size);
  EXPECT_TRUE(r.body.empty());
  EXPECT_EQ(fs::file_size(file), size);
  const std::string expected = testing::patternSha256(size);
  EXPECT_EQ(digest.hexDigest(), expected);
  std::string error;
  EXPECT_EQ(sha256HexOfFile(file, error), expected);
  EXPECT_LT(peak - before, 16ull << 20) << "peak grew by " << ((peak - before) >> 20) << " MiB";

  ASSERT_GT(progress.size(), 1u);
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i].first, progress[i - 1].first);
  EXPECT_EQ(progress.back().first, size);
  EXPECT_EQ(progress.back().second, std::optional<std::uint64_t>(size));
}

TEST_F(NetDownload, EmptyBodyMakesAnEmptyFile) {
  TestHttpServer server(TestHttpServer::always(Reply::with(200)));
  fs::path file = folder_ / "empty.zip";
  HttpResult r = HttpClient().downloadToFile(to(server.base() + "/empty"), file);
  ASSERT_TRUE(r.answered()) << r.error;
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(NetDownload, ErrorStatusWritesNothing) {
  TestHttpServer server(TestHttpServer::always(Reply::with(404, R"({"ok":false,"error":"Unknown package."})")));
  fs::path file = folder_ / "package.zip";
  HttpResult r = HttpClient().downloadToFile(to(server.base() + "/games/packages/none.zip"), file);
  EXPECT_FALSE(r.answered());
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.error, "The server answered with HTTP status 404.");
  EXPECT_FALSE(fs::exists(file));

  // A file already there is left as it was.
  std::ofstream(file) << "previous";
  r = HttpClient().downloadToFile(to(server.base() + "/games/packages/none.zip"), file);
  EXPECT_FALSE(r.answered());
  EXPECT_EQ(readFile(file), "previous");
}

TEST_F(NetDownload, FailuresRemoveThePartialFileUnlessAskedToKeepIt) {
  // A body cut off after 1500 of 5000 bytes, and one that trickles past the overall limit
  // (every piece arrives well within the limit: the limit is for the whole exchange).
  struct Case {
    const char* name;
    Reply reply;
    std::chrono::milliseconds limit;
    const char* errorPart;
  };
  const Case cases[] = {
      // libcurl's own words for a body that ended before its Content-Length.
      {"cut off", Reply::with(200).generated(5000).inPieces(500, 0ms).cutAfter(1500), 0ms,
       "transfer closed with 3500 bytes remaining to read"},
      // Wide margins: the first piece must arrive within the limit even on a busy machine.
      {"too slow", Reply::with(200).generated(5000).inPieces(500, 400ms), 1500ms, "timed out"},
  };
  for (const Case& c : cases) {
    for (bool keep : {false, true}) {
      TestHttpServer server(TestHttpServer::always(c.reply));
      fs::path file = folder_ / (std::string(c.name) + (keep ? "-kept" : "") + ".zip");
      DownloadOptions options;
      options.keepPartialFile = keep;
      auto start = std::chrono::steady_clock::now();
      HttpResult r = HttpClient().downloadToFile(to(server.base() + "/p.zip", c.limit), file, options);
      auto took = std::chrono::steady_clock::now() - start;
      SCOPED_TRACE(std::string(c.name) + (keep ? ", kept" : ""));
      EXPECT_FALSE(r.answered());
      EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
      EXPECT_GT(r.received, 0u);
      EXPECT_LT(r.received, 5000u);
      if (c.limit.count() > 0) {
        EXPECT_LT(took, c.limit + 1000ms);
      }
      if (keep) {
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(fs::file_size(file), r.received);
      } else {
        EXPECT_FALSE(fs::exists(file));
      }
    }
  }
}

TEST_F(NetDownload, UnwritableTargetIsAClearFailure) {
  TestHttpServer server(TestHttpServer::always(Reply::with(200, "bytes")));
  fs::path file = folder_ / "missing-folder" / "p.zip";
  HttpResult r = HttpClient().downloadToFile(to(server.base() + "/p.zip"), file);
  EXPECT_FALSE(r.answered());
  EXPECT_NE(r.error.find("Could not create"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("p.zip"), std::string::npos) << r.error;
  EXPECT_FALSE(fs::exists(file));
}

// The body limit: a body of exactly the limit arrives whole; one byte more, or a body that never
// ends, stops the transfer right there with a clear text, whatever the status.
TEST(NetBodyLimit, GetStopsAtTheLimit) {
  const std::string limitBody(1000, 'x');
  struct Case {
    const char* name;
    Reply reply;
    std::uint64_t limit;
    bool tooLarge;
  };
  const Case cases[] = {
      {"exactly the limit", Reply::with(200, limitBody), 1000, false},
      {"exactly the limit in small pieces", Reply::with(200, limitBody).inPieces(100, 1ms), 1000, false},
      {"one byte more", Reply::with(200, limitBody + "y"), 1000, true},
      {"one byte more, in the last small piece", Reply::with(200, limitBody + "y").inPieces(100, 1ms), 1000, true},
      {"an error page beyond the limit", Reply::with(404, std::string(5000, 'e')), 1000, true},
      {"a chunked body that never ends", Reply::with(200, "{").withoutEnd().inPieces(16 * 1024, 1ms), 65536, true},
      {"no limit", Reply::with(200, limitBody + "y"), 0, false},
  };
  HttpClient http;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer server(TestHttpServer::always(c.reply));
    // The time limit only ends the endless case should the body limit ever stop working.
    HttpRequest request = to(server.base() + "/brisel-manifest.json", 5000ms);
    request.maxBodyBytes = c.limit;
    const auto start = std::chrono::steady_clock::now();
    HttpResult r = http.get(request);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
    EXPECT_EQ(r.bodyTooLarge, c.tooLarge);
    if (c.tooLarge) {
      EXPECT_EQ(r.error, c.limit == 1000 ? "The answer is larger than 1000 bytes." : "The answer is larger than 65536 bytes.");
      EXPECT_EQ(r.failure(), r.error);
      EXPECT_LE(r.body.size(), c.limit);
    } else {
      EXPECT_TRUE(r.answered()) << r.error;
      EXPECT_EQ(r.body.size(), c.limit == 0 ? 1001u : 1000u);
    }
  }
}

TEST_F(NetDownload, TheBodyLimitEndsTheDownloadAndRemovesTheFile) {
  struct Case {
    const char* name;
    Reply reply;
    bool tooLarge;
  };
  const Case cases[] = {
      {"exactly the limit", Reply::with(200).generated(4096), false},
      {"beyond the limit", Reply::with(200).generated(4097), true},
      {"a chunked body that never ends", Reply::with(200).withoutEnd().inPieces(1024, 1ms), true},
  };
  HttpClient http;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer server(TestHttpServer::always(c.reply));
    fs::path file = folder_ / "package.bin";
    HttpRequest request = to(server.base() + "/builds/package.bin", 5000ms);
    request.maxBodyBytes = 4096;
    HttpResult r = http.downloadToFile(request, file);
    EXPECT_EQ(r.bodyTooLarge, c.tooLarge);
    if (c.tooLarge) {
      EXPECT_EQ(r.error, "The answer is larger than 4096 bytes.");
      EXPECT_FALSE(fs::exists(file));
    } else {
      EXPECT_TRUE(r.answered()) << r.error;
      EXPECT_EQ(fs::file_size(file), 4096u);
    }
  }
}

}  // namespace
}  // namespace brisel::net
