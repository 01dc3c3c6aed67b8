#pragma once
// Start at login: writes, removes and reads the XDG autostart entry of the application.
#include <string>

namespace brisel::shell {

bool autostartIsEnabled();
// Empty on success, otherwise the error text.
std::string autostartEnable();
std::string autostartDisable();

}  // namespace brisel::shell
