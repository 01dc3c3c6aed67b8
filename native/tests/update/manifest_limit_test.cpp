// The check against a channel whose manifest is far too large: it stops reading at the manifest
// limit, fails with the manifest's own text, and memory stays flat. A plain HTTP loopback server
// stands for the channel (the manifest fetch does not care about the scheme), so these run on
// every system.
#include "native/net/http_client.hpp"
#include "native/tests/net/peak_memory.hpp"
#include "native/tests/net/test_http_server.hpp"
#include "native/update/channels.hpp"
#include "native/update/check.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

namespace brisel::update {
namespace {

using namespace std::chrono_literals;
using net::testing::peakResidentBytes;
using net::testing::Reply;
using net::testing::resetPeakResident;
using net::testing::TestHttpServer;

constexpr std::uint64_t kHundredMiB = 100ull << 20;

// A valid manifest naming 2.9.0 for "linux-x86_64", padded with spaces to `size` bytes.
std::string manifestOfSize(std::size_t size) {
  std::string manifest = R"({"version":"2.9.0","packages":{"linux-x86_64":{"url":"/builds/app.bin"}}})";
  manifest.resize(size, ' ');
  return manifest;
}

CheckResult checkAt(const TestHttpServer& server) {
  net::HttpClient http;
  return checkForUpdate(UpdateSource{http, {server.base() + "/"}, ""}, "linux-x86_64");
}

TEST(ManifestBodyLimit, AManifestOfExactlyTheLimitIsReadAndOneByteMoreIsRefused) {
  {
    TestHttpServer server(TestHttpServer::always(Reply::with(200, manifestOfSize(1048576))));
    CheckResult result = checkAt(server);
    ASSERT_TRUE(result.check) << result.error;
    EXPECT_TRUE(result.check->available);
    EXPECT_EQ(result.check->latest, "2.9.0");
  }
  {
    TestHttpServer server(TestHttpServer::always(Reply::with(200, manifestOfSize(1048577))));
    CheckResult result = checkAt(server);
    EXPECT_FALSE(result.check);
    EXPECT_EQ(result.error, server.base() + "/brisel-manifest.json: The update manifest is larger than 1048576 bytes.");
  }
}

TEST(ManifestBodyLimit, AHugeManifestIsCutOffQuickly) {
  TestHttpServer server(TestHttpServer::always(Reply::with(200).generated(kHundredMiB)));
  const auto start = std::chrono::steady_clock::now();
  CheckResult result = checkAt(server);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
  EXPECT_FALSE(result.check);
  EXPECT_EQ(result.error, server.base() + "/brisel-manifest.json: The update manifest is larger than 1048576 bytes.");
  // One request, and no second try.
  std::vector<net::testing::RecordedRequest> seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path(), "/brisel-manifest.json");
}

TEST(ManifestBodyLimit, AHugeManifestLeavesMemoryFlat) {
  resetPeakResident();
  const std::uint64_t before = peakResidentBytes();
  if (before == 0) GTEST_SKIP() << "No VmHWM in /proc/self/status on this system: peak memory cannot be read";
  // An error page just as huge is cut off the same way.
  for (int status : {200, 500}) {
    TestHttpServer server(TestHttpServer::always(Reply::with(status).generated(kHundredMiB)));
    CheckResult result = checkAt(server);
    EXPECT_EQ(result.error, server.base() + "/brisel-manifest.json: The update manifest is larger than 1048576 bytes.");
  }
  const std::uint64_t peak = peakResidentBytes();
  EXPECT_LT(peak - before, 16ull << 20) << "peak grew by " << ((peak - before) >> 20) << " MiB";
}

}  // namespace
}  // namespace brisel::update
