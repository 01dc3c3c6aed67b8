#include "native/games/folder_identity.hpp"

#include <sys/stat.h>

namespace brisel::games {

std::optional<FolderId> folderIdentity(const std::filesystem::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
  return FolderId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace brisel::games
