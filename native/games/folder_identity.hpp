#pragma once
// Which folder a path leads to after links are followed, so a scan can tell a folder it has
// already entered from a new one (links that loop, or two links to one folder).
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace brisel::games {

struct FolderId {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  auto operator<=>(const FolderId&) const = default;
};

// None when the path cannot be read (missing, dangling or looping link, no rights).
std::optional<FolderId> folderIdentity(const std::filesystem::path& folder);

}  // namespace brisel::games
