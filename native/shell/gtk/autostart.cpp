#include "native/shell/gtk/autostart.hpp"

#include "native/shell/gtk/autostart_entry.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace brisel::shell {

namespace fs = std::filesystem;

bool autostartIsEnabled() {
  std::ifstream in(autostartEntryPath(platform::processEnv));
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  return autostartEntryEnabled(text.str());
}

std::string autostartEnable() {
  std::error_code ec;
  fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "Could not find the Brisel program: " + ec.message() + ".";
  fs::path entry = autostartEntryPath(platform::processEnv);
  fs::create_directories(entry.parent_path(), ec);
  if (ec) return "Could not create " + entry.parent_path().string() + ": " + ec.message() + ".";
  // Written beside and renamed, so a half-written entry never starts anything.
  fs::path partial = entry;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::trunc);
    out << autostartEntryText(program.string());
    if (!out.flush()) return "Could not write " + partial.string() + ".";
  }
  fs::rename(partial, entry, ec);
  if (ec) return "Could not write " + entry.string() + ": " + ec.message() + ".";
  return {};
}

std::string autostartDisable() {
  std::error_code ec;
  fs::path entry = autostartEntryPath(platform::processEnv);
  fs::remove(entry, ec);
  if (ec) return "Could not remove " + entry.string() + ": " + ec.message() + ".";
  return {};
}

}  // namespace brisel::shell
