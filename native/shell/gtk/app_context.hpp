#pragma once
// The application context: configuration, the embedded web content and the permission table.
// Built once at start (on a thread with an 8 MiB stack) and read-only afterwards.
#include "native/shell/gtk/web_bundle.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace brisel::shell {

struct AppContext {
  bool automation = false;
  // Web content by path. Empty when the bundle was not built.
  std::map<std::string, EmbeddedFile, std::less<>> webFiles;
  // Automation only: serve the web content from this folder instead (tests use their own pages).
  std::optional<std::filesystem::path> webFolderOverride;
  // Automation only: hold every bridge answer this long (tests of calls pending across a reload).
  unsigned answerDelayMs = 0;
  // The permission table: what the page of the app's own origin may be granted.
  bool allowNotifications = true;
  bool allowMicrophoneAndScreen = true;
};

// Throws std::runtime_error when the context cannot be built.
AppContext buildAppContext(bool automation);

}  // namespace brisel::shell
