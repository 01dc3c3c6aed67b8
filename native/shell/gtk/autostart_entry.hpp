#pragma once
// Start at login on Linux: an XDG autostart entry named after the application identifier in
// $XDG_CONFIG_HOME/autostart (default ~/.config/autostart). It starts the executable with no
// extra arguments, so a start at login is an ordinary start.
#include "native/platform/env.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace brisel::shell {

std::filesystem::path autostartEntryPath(const platform::EnvLookup& env);

// The Exec value for one program path, quoted by the desktop entry rules.
std::string desktopExecQuote(std::string_view program);

std::string autostartEntryText(std::string_view program);

// Whether an existing entry's text registers the start (Hidden=true or a disabled GNOME key
// switch it off).
bool autostartEntryEnabled(std::string_view text);

}  // namespace brisel::shell
