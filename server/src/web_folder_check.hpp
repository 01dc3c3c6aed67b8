#pragma once
// The folder given to --web is served to anyone who reaches the server, invite or not, so it must
// not carry the invite token: a desktop bundle has the token built in and would hand it out.
#include <optional>
#include <string>

namespace brisel {

// The first file under `folder` (subfolders and linked folders included, in path order) whose
// bytes contain `text`; nullopt when none does or `text` is empty. Unreadable entries are skipped:
// the server could not serve them either.
std::optional<std::string> find_file_containing(const std::string& folder, const std::string& text);

}  // namespace brisel
