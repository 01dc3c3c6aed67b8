#pragma once
// Finding Godot, Unity and Unreal projects: below the fixed folders of the home folder
// (detect_games) and from paths the user dropped (detect_game_paths). Never fails: what cannot
// be read is skipped.
//
// Links to folders are followed. A scan remembers every folder it entered (by identity, after
// links) with the depth it had left there, and enters a folder again only when it now has more
// depth left; so links that loop end at once, and no folder is listed twice at the same depth.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brisel::games {

struct DetectedGame {
  std::string name;
  std::string engine;  // "Godot", "Unity" or "Unreal"
  std::string path;    // display form; also the record's identity
};

struct Recognised {
  std::string engine;
  std::string name;
};

// Whether `folder` is a project root, and of which engine and name.
std::optional<Recognised> recognise(const std::filesystem::path& folder);

// The project name given by the text of a "project.godot" file, or none.
std::optional<std::string> godotProjectName(std::string_view fileText);

inline constexpr int kHomeScanDepth = 6;
inline constexpr int kDroppedScanDepth = 4;
inline constexpr int kUpwardFolders = 6;
inline constexpr std::size_t kMaxProjectsPerScan = 200;

// The projects at and below `folder`, down to depth - 1 levels below it, at most 200.
std::vector<DetectedGame> scanForProjects(const std::filesystem::path& folder, int depth,
                                          const std::filesystem::path& home);

std::vector<DetectedGame> detectGames(const std::filesystem::path& home);
std::vector<DetectedGame> detectGamePaths(const std::vector<std::string>& paths, const std::filesystem::path& home);

// Stable sort by the full lower-case form of the name, compared as UTF-8 bytes.
void sortByName(std::vector<DetectedGame>& games);

}  // namespace brisel::games
