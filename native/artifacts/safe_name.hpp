#pragma once
// Names of shared files on this machine: the last part of a path, the safe form used for the
// packed archive and for local copies, and the archive name of a packed folder.
#include <filesystem>
#include <string>
#include <string_view>

namespace brisel::artifacts {

// The path's own name as UTF-8 (trailing separators and "." parts ignored); empty when it has
// none ("/", "..", "").
std::string ownName(const std::filesystem::path& path);

// The safe form of a name: only its part after the last "/" or "\"; every character other than a
// letter or digit (any script), " ", "-", "." or "_" becomes "_" (so does each byte of invalid
// UTF-8); trimmed of white space, then of leading and trailing "."; "artifact" when nothing is
// left.
std::string safeFileName(std::string_view name);

// The name a packed folder is uploaded under: the safe form of the folder's own name ("folder"
// when it has none), with ".zip" appended unless it already ends with ".zip" in any case.
std::string archiveName(const std::filesystem::path& folder);

}  // namespace brisel::artifacts
