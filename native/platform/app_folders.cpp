#include "native/platform/app_folders.hpp"
#include "native/platform/user_profile.hpp"

#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace brisel::platform {

fs::path homeFolder(const EnvLookup& env) {
  if (auto home = env("HOME")) return fs::path(*home);
  if (auto profile = userProfileFolder(env)) return *profile;
  return fs::path("/");
}

fs::path appDataFolder(const EnvLookup& env, std::ostream& diagnostics) {
  if (auto local = env("LOCALAPPDATA")) return fs::path(*local) / "Brisel";

  fs::path dataHome;
  if (auto xdg = env("XDG_DATA_HOME")) dataHome = fs::path(*xdg);
  else dataHome = homeFolder(env) / ".local" / "share";

  fs::path current = dataHome / "brisel";
  fs::path legacy = dataHome / "mivo";

  std::error_code ec;
  // Any kind of entry counts, even a dangling link: the move happened or someone owns the name.
  if (fs::symlink_status(current, ec).type() != fs::file_type::not_found && !ec) return current;
  ec.clear();
  if (fs::symlink_status(legacy, ec).type() == fs::file_type::not_found || ec) return current;

  fs::rename(legacy, current, ec);
  if (ec) {
    diagnostics << "[startup] could not migrate legacy app data from " << legacy.string() << " to "
                << current.string() << ": " << ec.message() << "\n";
  }
  return current;
}

fs::path appDataFolder() { return appDataFolder(processEnv, std::cerr); }

fs::path gamesFolder() { return appDataFolder() / "games"; }

fs::path systemTempFolder() {
  std::error_code ec;
  fs::path folder = fs::temp_directory_path(ec);
  return ec ? fs::path("/tmp") : folder;
}

}  // namespace brisel::platform
