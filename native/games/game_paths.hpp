#pragma once
// Path rules of the game connector: a path as text, the home folder's "~" display form, the "~/"
// expansion of client paths, and a path's own name and parent by its components (so "a/b/" and
// "a/b/." name "b", and "a/.." has no name).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brisel::games {

// The path as UTF-8 text, invalid sequences replaced by U+FFFD (linux/ and windows/ files).
std::string pathText(const std::filesystem::path& path);

// The path as text with a leading home folder text replaced by "~" (a plain text prefix test).
std::string displayPath(const std::filesystem::path& path, const std::filesystem::path& home);

// "~/rest" becomes home joined with "rest"; any other text is taken as a path unchanged.
std::filesystem::path expandPath(std::string_view text, const std::filesystem::path& home);

// The last component as text; "" when the path ends at a root, at "..", or is empty.
std::string ownName(const std::filesystem::path& path);

// The path without its last component (which may be ".."); none at a root or for an empty path.
// A single relative component has the empty path as its parent.
std::optional<std::filesystem::path> parentFolder(const std::filesystem::path& path);

}  // namespace brisel::games
