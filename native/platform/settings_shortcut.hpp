#pragma once
// Opening the system settings page that matches a short kind word ("mic", "sound", "screen",
// "network"); anything else opens the settings home page.
#include <string>
#include <vector>

namespace brisel::platform {

// The Windows Settings address for a kind; compared exactly and case-sensitively.
std::string windowsSettingsPage(const std::string& kind);

// The command line that opens the page on this platform.
//   Windows: cmd /C start "" <ms-settings address>
//   Linux:   the desktop's settings program with the matching panel.
std::vector<std::string> settingsCommandLine(const std::string& kind);

struct OpenResult {
  bool ok = false;
  std::string text;  // the success answer or the system's error text
};

// Starts the settings program without waiting for it.
OpenResult openSettingsPage(const std::string& kind);

}  // namespace brisel::platform
