#pragma once
// The application's fixed configuration: names, version, window label and sizes.
#include <string_view>

namespace brisel::shell {

inline constexpr std::string_view kProductName = "Brisel";
inline constexpr std::string_view kVersion = "2.8.9";
// Reverse-domain identifier: names the single-instance lock, the autostart entry and the
// folders where WebKit keeps the page's data (local storage) and cache.
inline constexpr std::string_view kAppId = "dev.brisel.Brisel";
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kWindowTitle = "Brisel";

// The page's own origin: a custom scheme registered as secure and CORS-enabled.
inline constexpr std::string_view kScheme = "brisel";
inline constexpr std::string_view kOrigin = "brisel://app";
inline constexpr std::string_view kEntryUrl = "brisel://app/index.html";

inline constexpr int kMinWidth = 1180;
inline constexpr int kMinHeight = 680;
// Assumed for placement when the window's content size cannot be read.
inline constexpr int kFallbackWidth = 1040;
inline constexpr int kFallbackHeight = 680;

}  // namespace brisel::shell
