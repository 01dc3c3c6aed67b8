#pragma once
// Picking files to share: the system's open-file dialog with multiple selection, titled
// "Select artifacts for Brisel". Windows runs the PowerShell dialog here; the Linux desktop shell
// supplies its GTK chooser through Services (it must run on the shell's UI thread).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisel {
struct WindowHandle;
}

namespace brisel::artifacts {

inline constexpr const char* kPickerTitle = "Select artifacts for Brisel";

struct PickOutcome {
  std::optional<std::vector<std::string>> paths;  // the chosen files; empty when cancelled
  std::string error;                              // when the dialog could not be shown
};

// Shows the dialog owned by the window and waits until it closes. Called on a worker thread.
using FilePicker = std::function<PickOutcome(WindowHandle*)>;

// The picker program's standard output as paths: text with invalid UTF-8 replaced, one path a
// line (a "\r" before the "\n" dropped), each trimmed, empty lines dropped.
std::vector<std::string> pickerOutputPaths(std::string_view output);

// The PowerShell script of the Windows dialog.
std::string powerShellPickerScript();

#ifdef _WIN32
// Runs "powershell -NoProfile -STA -Command <script>" and waits for it: the start error, the
// trimmed standard error of a failed run, or the chosen paths.
PickOutcome pickWithPowerShell();
#endif

}  // namespace brisel::artifacts
