// The server addresses the web view exempts from CORS: one pattern per host the patterns can
// express, nothing for what they cannot.
#include "native/shell/gtk/server_cors.hpp"

#include <gtest/gtest.h>

namespace brisel::shell {
namespace {

TEST(CorsExemptPatterns, OnePatternPerServerHost) {
  const struct {
    const char* base;
    const char* pattern;
  } cases[] = {
      {"http://127.0.0.1:39815", "http://127.0.0.1/*"},
      {"https://Tunnel.Example.com/", "https://tunnel.example.com/*"},
      {"HTTP://192.168.1.20:8080/base/path?x=1", "http://192.168.1.20/*"},
      {"http://user@host.lan:80", "http://host.lan/*"},
      {"http://[::1]:8080", "http://[::1]/*"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(corsExemptPatterns({c.base}), std::vector<std::string>{c.pattern}) << c.base;
  }
}

TEST(CorsExemptPatterns, LeavesOutWhatIsNotAnHttpServerAndKeepsEachHostOnce) {
  EXPECT_EQ(corsExemptPatterns({"", "127.0.0.1:8080", "ftp://files.lan", "file:///etc", "http://", "http://:80", "http://[::1"}),
            std::vector<std::string>{});
  EXPECT_EQ(corsExemptPatterns({"http://10.0.0.2:1", "https://public.example", "http://10.0.0.2:2"}),
            (std::vector<std::string>{"http://10.0.0.2/*", "https://public.example/*"}));
}

}  // namespace
}  // namespace brisel::shell
