#include "native/platform/process.hpp"
#include "native/platform/settings_shortcut.hpp"

namespace brisel::platform {

// GNOME's settings program names its panels; the microphone and screen-capture switches live
// under "privacy" there, the rest match by name. Unknown kinds open the program's start page.
std::vector<std::string> settingsCommandLine(const std::string& kind) {
  std::vector<std::string> line{"gnome-control-center"};
  if (kind == "mic" || kind == "screen") line.push_back("privacy");
  else if (kind == "sound") line.push_back("sound");
  else if (kind == "network") line.push_back("network");
  return line;
}

OpenResult openSettingsPage(const std::string& kind) {
  std::vector<std::string> line = settingsCommandLine(kind);
  if (!findOnPath(line[0]))
    return {false, "No system settings program was found (" + line[0] + " is not installed)."};
  ProcessResult started = startDetached(line);
  if (!started.process) return {false, started.error};
  return {true, "Opened system settings."};
}

}  // namespace brisel::platform
