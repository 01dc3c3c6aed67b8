#pragma once
// Durable file moves: bytes are synced before a file gets its final name, and the folder
// after, so an answered upload survives a crash and an interrupted one is never listed.
#include <string>

namespace brisel {
bool sync_file(const std::string& path);
bool sync_dir(const std::string& dir);
// Gives `temp` the name `final_path` unless that exists (then false with errno EEXIST).
bool place_without_replacing(const std::string& temp, const std::string& final_path);
// Gives `temp` the name `final_path`, replacing what was there.
bool place_replacing(const std::string& temp, const std::string& final_path);
// Creates the missing folders of `dir`, each 0700.
bool make_dirs(const std::string& dir);
// make_dirs, then narrows `dir` itself to 0700 when it already existed wider.
bool make_private_dir(const std::string& dir);
}
