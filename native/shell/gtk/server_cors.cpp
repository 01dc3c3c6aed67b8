#include "native/shell/gtk/server_cors.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace brisel::shell {

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<std::string> patternFor(std::string_view base) {
  const std::size_t schemeEnd = base.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  const std::string scheme = lowered(base.substr(0, schemeEnd));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  std::string_view rest = base.substr(schemeEnd + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  std::string_view host = rest;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = rest.substr(0, close + 1);
  } else if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
  }
  if (host.empty() || host == "[]") return std::nullopt;
  return scheme + "://" + lowered(host) + "/*";
}

}  // namespace

std::vector<std::string> corsExemptPatterns(const std::vector<std::string>& serverBases) {
  std::vector<std::string> patterns;
  for (const std::string& base : serverBases) {
    std::optional<std::string> pattern = patternFor(base);
    if (pattern && std::find(patterns.begin(), patterns.end(), *pattern) == patterns.end()) patterns.push_back(*pattern);
  }
  return patterns;
}

}  // namespace brisel::shell
