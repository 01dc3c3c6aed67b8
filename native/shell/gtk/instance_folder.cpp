#include "native/shell/gtk/instance_folder.hpp"

#include "native/shell/gtk/app_config.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace brisel::shell {

InstanceFolder instanceFolder(const platform::EnvLookup& env, uid_t uid, const std::filesystem::path& tmp) {
  auto runtime = env("XDG_RUNTIME_DIR");
  std::error_code ec;
  if (runtime && !runtime->empty() && std::filesystem::path(*runtime).is_absolute() &&
      std::filesystem::is_directory(*runtime, ec))
    return {*runtime, {}};

  std::filesystem::path folder = tmp / (std::string(kAppId) + "-" + std::to_string(uid));
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return {{}, "cannot create " + folder.string() + ": " + std::strerror(errno)};
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return {{}, "cannot read " + folder.string() + ": " + std::strerror(errno)};
  if (!S_ISDIR(st.st_mode)) return {{}, folder.string() + " is not a folder"};
  if (st.st_uid != uid) return {{}, folder.string() + " belongs to another user"};
  if ((st.st_mode & 077) != 0) return {{}, folder.string() + " is open to other users"};
  return {folder, {}};
}

}  // namespace brisel::shell
