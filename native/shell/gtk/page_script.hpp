#pragma once
// The script the shell injects into its own pages before any page script runs: the global
// window.__BRISEL__ (invoke, platform, listen, ready) and the opener's link-click rule.
#include <string>
#include <string_view>

namespace brisel::shell {

// `token` (hex digits) is the secret the page's messages carry.
std::string pageScript(std::string_view token);

// Name of the script message handler the page script posts to.
inline constexpr const char* kBridgeHandlerName = "brisel";
// The hidden function the shell calls to hand a native event to the page.
inline constexpr const char* kDeliverFunction = "__brisel_deliver";

}  // namespace brisel::shell
