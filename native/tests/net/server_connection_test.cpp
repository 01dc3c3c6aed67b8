// The native server connection: candidates, the invite rule, and the one-time /health selection
// against real loopback servers.
#include "native/net/server_connection.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "native/net/percent_encoding.hpp"
#include "native/tests/net/test_http_server.hpp"

namespace brisel::net {
namespace {

using namespace std::chrono_literals;
using testing::RecordedRequest;
using testing::Reply;
using testing::TestHttpServer;

const ServerSettings kSettings{"http://private.test:8766", "https://tunnel.test", ""};

TEST(ServerCandidates, VariableIsTrimmedAndComesFirst) {
  struct Case {
    std::optional<std::string> variable;
    std::vector<std::string> expected;
  };
  const std::string p = kSettings.privateServer, t = kSettings.publicTunnel;
  const Case cases[] = {
      {std::nullopt, {p, t}},
      {"  http://127.0.0.1:9000///  ", {"http://127.0.0.1:9000", p, t}},
      {"\thttp://host.test/base/\n", {"http://host.test/base", p, t}},
      {"/", {p, t}},
      {"///", {p, t}},
      {"   ", {p, t}},
      {"", {p, t}},
      {" / ", {p, t}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nativeCandidates(c.variable, kSettings), c.expected) << (c.variable ? "'" + *c.variable + "'" : "unset");
  }
}

TEST(ServerInvite, QueryRule) {
  struct Case {
    const char* url;
    const char* token;
    const char* expected;
  };
  const Case cases[] = {
      {"http://h/games/list", "", "http://h/games/list"},
      {"http://h/files/dm-a-b?name=x", "", "http://h/files/dm-a-b?name=x"},
      {"http://h/games/list", "Tok_9", "http://h/games/list?invite=Tok_9"},
      {"http://h/files/dm-a-b?name=x&from=", "Tok_9", "http://h/files/dm-a-b?name=x&from=&invite=Tok_9"},
      {"http://h/x?a=1&invite=other", "Tok_9", "http://h/x?a=1&invite=other"},
      {"http://h/x?invite=other", "Tok_9", "http://h/x?invite=other"},
      // Only a parameter named exactly "invite" counts.
      {"http://h/x?reinvite=1", "Tok_9", "http://h/x?reinvite=1&invite=Tok_9"},
      {"http://h/x", "a b/c&d=é", "http://h/x?invite=a%20b%2Fc%26d%3D%C3%A9"},
  };
  for (const Case& c : cases) EXPECT_EQ(withInvite(c.url, c.token), c.expected) << c.url << " / " << c.token;
}

TEST(ServerInvite, RequestCarriesHeaderAndQueryOnlyWithAToken) {
  HttpRequest with = serverRequest("http://h/games/manifest/g.json", "Tok_9");
  EXPECT_EQ(with.url, "http://h/games/manifest/g.json?invite=Tok_9");
  ASSERT_EQ(with.headers.size(), 1u);
  EXPECT_EQ(with.headers[0], (std::pair<std::string, std::string>("X-Brisel-Invite", "Tok_9")));
  EXPECT_EQ(with.timeout.count(), 0);

  HttpRequest without = serverRequest("http://h/games/manifest/g.json", "");
  EXPECT_EQ(without.url, "http://h/games/manifest/g.json");
  EXPECT_TRUE(without.headers.empty());
}

TEST(NetPercentEncoding, KeepsUnreservedAndEncodesEveryOtherByte) {
  EXPECT_EQ(percentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(percentEncode("a b+c/d?e#f&g=h%"), "a%20b%2Bc%2Fd%3Fe%23f%26g%3Dh%25");
  EXPECT_EQ(percentEncode(std::string("\0\x7f\xff", 3)), "%00%7F%FF");
  EXPECT_EQ(percentEncode("é"), "%C3%A9");
  EXPECT_EQ(percentEncode(""), "");
}

// The invite rule as a real server sees it.
TEST(ServerInvite, ServerSeesOneInviteOrNone) {
  TestHttpServer server(TestHttpServer::always(Reply::with(200, "{}")));
  HttpClient http;
  ServerConnection withToken(http, [&] { return server.base(); }, "Tok_9");
  ServerConnection noToken(http, [&] { return server.base(); }, "");

  ASSERT_TRUE(http.get(withToken.request(withToken.base() + "/games/list")).answered());
  ASSERT_TRUE(http.get(withToken.request(withToken.base() + "/x?a=1&invite=given")).answered());
  ASSERT_TRUE(http.get(noToken.request(noToken.base() + "/games/list")).answered());

  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].target, "/games/list?invite=Tok_9");
  EXPECT_EQ(seen[0].headers["x-brisel-invite"], "Tok_9");
  EXPECT_EQ(seen[1].target, "/x?a=1&invite=given");
  EXPECT_EQ(seen[1].headers["x-brisel-invite"], "Tok_9");
  EXPECT_EQ(seen[2].target, "/games/list");
  EXPECT_FALSE(seen[2].hasHeader("x-brisel-invite"));
}

// The session handed over by the page (or BRISEL_SESSION) rides on every native request and
// can be replaced or cleared while the connection lives; the health probe never carries it.
TEST(ServerSession, RequestsCarryTheCurrentSessionHeader) {
  TestHttpServer server(TestHttpServer::always(Reply::with(200, "{}")));
  HttpClient http;
  ServerConnection connection(http, [&] { return server.base(); }, "Tok_9");
  const std::string first(64, 'a'), second = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

  ASSERT_TRUE(http.get(connection.request(connection.base() + "/games/list")).answered());
  connection.setSession(first);
  ASSERT_TRUE(http.get(connection.request(connection.base() + "/games/manifest/g.json")).answered());
  connection.setSession(second);
  ASSERT_TRUE(http.postFile(connection.request(connection.base() + "/files/dm-a-b?name=x&from=a"), __FILE__).answered());
  connection.setSession("");
  ASSERT_TRUE(http.get(connection.request(connection.base() + "/games/list")).answered());

  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_FALSE(seen[0].hasHeader("x-brisel-session"));
  EXPECT_EQ(seen[1].headers["x-brisel-session"], first);
  EXPECT_EQ(seen[2].method, "POST");
  EXPECT_EQ(seen[2].headers["x-brisel-session"], second);
  EXPECT_EQ(seen[2].headers["x-brisel-invite"], "Tok_9");
  // The session never leaks into the address, where logs and proxies would keep it.
  EXPECT_EQ(seen[2].target, "/files/dm-a-b?name=x&from=a&invite=Tok_9");
  EXPECT_FALSE(seen[3].hasHeader("x-brisel-session"));
}

TEST(ServerSession, ChangingTheSessionWhileRequestsAreBuiltIsSafe) {
  HttpClient http;
  ServerConnection connection(http, [] { return std::string("http://h"); }, "");
  const std::string a(64, 'a'), b(64, 'b');
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) connection.setSession(i % 2 ? a : b);
  });
  for (int i = 0; i < 2000; ++i) {
    HttpRequest r = connection.request("http://h/games/list");
    ASSERT_LE(r.headers.size(), 1u);
    if (!r.headers.empty()) {
      EXPECT_TRUE(r.headers[0].second == a || r.headers[0].second == b);
    }
  }
  writer.join();
}

std::string select(const std::vector<std::string>& candidates, std::string& diagnostics) {
  HttpClient http;
  std::ostringstream out;
  std::string base = selectServerBase(candidates, "https://tunnel.test", http, out);
  diagnostics = out.str();
  return base;
}

TEST(ServerSelection, FirstCandidateAnswering200IsChosen) {
  TestHttpServer noContent(TestHttpServer::always(Reply::with(204)));
  TestHttpServer healthy(TestHttpServer::always(Reply::with(200, "ok")));
  TestHttpServer later(TestHttpServer::always(Reply::with(200, "ok")));
  std::string diagnostics;
  EXPECT_EQ(select({noContent.base(), healthy.base(), later.base()}, diagnostics), healthy.base());
  EXPECT_EQ(diagnostics, "[server] using Brisel server base: " + healthy.base() + "\n");

  // The probe is a plain GET of /health without the invite header; later candidates are not asked.
  auto probes = healthy.requests();
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].method, "GET");
  EXPECT_EQ(probes[0].target, "/health");
  EXPECT_FALSE(probes[0].hasHeader("x-brisel-invite"));
  EXPECT_EQ(noContent.requests().size(), 1u);
  EXPECT_TRUE(later.requests().empty());
}

TEST(ServerSelection, AnswerAfterMoreThanOneSecondIsNotAccepted) {
  TestHttpServer slow(TestHttpServer::always(Reply::with(200, "ok").after(1200ms)));
  TestHttpServer healthy(TestHttpServer::always(Reply::with(200, "ok")));
  std::string diagnostics;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(select({slow.base(), healthy.base()}, diagnostics), healthy.base());
  auto took = std::chrono::steady_clock::now() - start;
  // The slow candidate costs its one second (the 200 it sends at 1.2 s is never seen).
  EXPECT_GE(took, 950ms);
  EXPECT_LT(took, 2000ms);
  EXPECT_EQ(diagnostics, "[server] using Brisel server base: " + healthy.base() + "\n");
}

TEST(ServerSelection, NoCandidateAnsweringDefaultsToThePublicTunnel) {
  TestHttpServer unavailable(TestHttpServer::always(Reply::with(503, "down")));
  TestHttpServer failing(TestHttpServer::always(Reply::with(500, "oops")));
  TestHttpServer noContent(TestHttpServer::always(Reply::with(204)));
  TestHttpServer cutOff(TestHttpServer::always(Reply::with(200, "healthy").cutAfter(3)));
  std::string diagnostics;
  EXPECT_EQ(select({unavailable.base(), failing.base(), testing::refusingBase(), noContent.base(), cutOff.base()},
                   diagnostics),
            "https://tunnel.test");
  EXPECT_EQ(diagnostics, "[server] no Brisel server base answered /health; defaulting to public tunnel\n");
  EXPECT_EQ(select({}, diagnostics), "https://tunnel.test");
}

TEST(ServerSelection, VariableAddressWithBlanksAndSlashesIsProbedAsItsBase) {
  TestHttpServer server(TestHttpServer::always(Reply::with(200, "ok")));
  auto candidates = nativeCandidates("  " + server.base() + "///  ", ServerSettings{testing::refusingBase(), "https://tunnel.test", ""});
  std::string diagnostics;
  EXPECT_EQ(select(candidates, diagnostics), server.base());
  EXPECT_EQ(diagnostics, "[server] using Brisel server base: " + server.base() + "\n");
  EXPECT_EQ(server.requests().at(0).target, "/health");
}

TEST(ServerConnection, ConcurrentFirstCallersShareOneSelection) {
  // /health answers late, so both callers arrive while the selection is running.
  TestHttpServer server(TestHttpServer::always(Reply::with(200, "ok").after(300ms)));
  HttpClient http;
  std::ostringstream diagnostics;
  std::atomic<int> selections{0};
  ServerConnection connection(
      http,
      [&] {
        ++selections;
        return selectServerBase({server.base()}, "https://tunnel.test", http, diagnostics);
      },
      "");
  std::string first, second;
  std::thread a([&] { first = connection.base(); });
  std::thread b([&] { second = connection.base(); });
  a.join();
  b.join();
  EXPECT_EQ(first, server.base());
  EXPECT_EQ(second, server.base());
  EXPECT_EQ(connection.base(), server.base());
  EXPECT_EQ(selections.load(), 1);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(diagnostics.str(), "[server] using Brisel server base: " + server.base() + "\n");
}

TEST(ServerConnection, BaseStaysFixedAfterTheServerGoesAway) {
  HttpClient http;
  std::ostringstream diagnostics;
  auto server = std::make_unique<TestHttpServer>(TestHttpServer::always(Reply::with(200, "ok")));
  const std::string base = server->base();
  ServerConnection connection(
      http, [&] { return selectServerBase({base}, "https://tunnel.test", http, diagnostics); }, "");
  EXPECT_EQ(connection.base(), base);
  server.reset();
  EXPECT_EQ(connection.base(), base);  // never re-chosen: requests now fail with their own errors
  EXPECT_FALSE(http.get(connection.request(connection.base() + "/games/list")).answered());
}

}  // namespace
}  // namespace brisel::net
