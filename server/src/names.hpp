#pragma once
// User names, room ids and shared file names as the server accepts them.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace brisel {

// 2 to 32 letters a-z, nothing else (names arrive already normalised).
bool valid_user_name(std::string_view name);

// "dm-" + two valid names in ascending order joined by "-": the two names.
std::optional<std::pair<std::string, std::string>> parse_room(std::string_view room);
std::string room_of(std::string_view a, std::string_view b);

// The name under which an upload is stored, or nothing when `name` is a path trick
// (a separator, NUL, "." or ".."). Other unsafe characters become "_", surrounding
// blanks and dots go, and the length is bounded (extension kept).
std::optional<std::string> safe_file_name(std::string_view name);
// "a.txt" -> "a (2).txt", "a" -> "a (2)", ".bashrc" -> ".bashrc (2)".
std::string numbered_file_name(std::string_view name, int n);

// Game ids, platforms and versions: [a-z0-9_.-] pieces that are safe as one folder name.
bool valid_game_id(std::string_view id);
bool valid_platform(std::string_view platform);
bool valid_version(std::string_view version);
// A relative path inside an archive with no ".." part, no leading "/", no NUL or "\".
bool valid_launch_path(std::string_view launch);

}  // namespace brisel
