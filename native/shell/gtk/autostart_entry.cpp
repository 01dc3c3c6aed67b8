#include "native/shell/gtk/autostart_entry.hpp"

#include "native/shell/gtk/app_config.hpp"

#include <sstream>

namespace brisel::shell {

std::filesystem::path autostartEntryPath(const platform::EnvLookup& env) {
  std::filesystem::path config;
  auto xdg = env("XDG_CONFIG_HOME");
  if (xdg && !xdg->empty() && std::filesystem::path(*xdg).is_absolute()) {
    config = *xdg;
  } else {
    auto home = env("HOME");
    config = std::filesystem::path(home && !home->empty() ? *home : "/") / ".config";
  }
  return config / "autostart" / (std::string(kAppId) + ".desktop");
}

std::string desktopExecQuote(std::string_view program) {
  // Inside double quotes the characters " ` $ \ are escaped with a backslash; the entry's string
  // escaping then doubles every backslash again. "%" is a field code and is written as "%%".
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$') {
      quoted += "\\\\";
      quoted += c;
    } else if (c == '\\') {
      quoted += "\\\\\\\\";
    } else if (c == '%') {
      quoted += "%%";
    } else if (c == '\n') {
      quoted += "\\n";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string autostartEntryText(std::string_view program) {
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + std::string(kProductName) + "\n";
  text += "Exec=" + desktopExecQuote(program) + "\n";
  text += "Terminal=false\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

bool autostartEntryEnabled(std::string_view text) {
  std::istringstream lines{std::string(text)};
  std::string line;
  bool inMain = false;
  bool enabled = true;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inMain = line == "[Desktop Entry]";
      continue;
    }
    if (!inMain) continue;
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") enabled = false;
  }
  return enabled;
}

}  // namespace brisel::shell
