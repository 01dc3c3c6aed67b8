#include "native/platform/settings_shortcut.hpp"

namespace brisel::platform {

std::string windowsSettingsPage(const std::string& kind) {
  if (kind == "mic") return "ms-settings:privacy-microphone";
  if (kind == "sound") return "ms-settings:sound";
  if (kind == "screen") return "ms-settings:privacy-graphicscaptureprogrammatic";
  if (kind == "network") return "ms-settings:network";
  return "ms-settings:";
}

}  // namespace brisel::platform
