// The work folder lives in the shared temporary folder: it must be this user's own, so nobody
// else can swap a verified download or the hand-over script for one of theirs.
#include "native/update/install.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brisel::update {

std::string claimWorkFolder(const std::filesystem::path& folder) {
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) return folder.string() + ": " + std::strerror(errno);
  if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode))
    return "The update work folder " + folder.string() + " is not a folder of its own; it is not used.";
  if (info.st_uid != geteuid())
    return "The update work folder " + folder.string() + " belongs to another user; it is not used.";
  if ((info.st_mode & 0077) != 0 && chmod(folder.c_str(), 0700) != 0) return folder.string() + ": " + std::strerror(errno);
  return {};
}

}  // namespace brisel::update
