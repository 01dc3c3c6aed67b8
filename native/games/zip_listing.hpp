#pragma once
// The entry names of a zip archive, read from its central directory in stored order.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brisel::games {

// libzip takes file names as UTF-8 on every system.
inline std::string zipPathText(const std::filesystem::path& p) {
  auto u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

// The names exactly as stored (bytes), or none when the file is not a readable zip archive or
// holds no entries at all (as the "unzip" listing refuses an empty archive).
std::optional<std::vector<std::string>> zipEntryNames(const std::filesystem::path& archive);

// Entry names as a release listing: as text (invalid UTF-8 replaced), split into lines, each
// trimmed, empty ones dropped, "\" turned into "/", folder entries (ending with "/") dropped.
std::vector<std::string> releaseListing(const std::vector<std::string>& names);

}  // namespace brisel::games
