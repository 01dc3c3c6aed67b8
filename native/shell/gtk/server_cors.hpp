#pragma once
// The Brisel server's addresses the web view exempts from CORS. The page is the app's own and
// asks its server with the invite and session headers, so every request to it would need a
// preflight, and WebKit keeps an answered preflight per address only: each poll whose address
// changes (`?after=`, `?t=`) waited for a second round trip first.
#include <string>
#include <vector>

namespace brisel::shell {

// WebKit's allowlist patterns ("scheme://host/*") for the given server bases: http and https
// only, the port and path dropped (the patterns do not take them), each once, in order. A base
// without a host is left out.
std::vector<std::string> corsExemptPatterns(const std::vector<std::string>& serverBases);

}  // namespace brisel::shell
