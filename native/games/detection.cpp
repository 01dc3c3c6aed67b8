#include "native/games/detection.hpp"

#include "native/games/folder_identity.hpp"
#include "native/games/game_paths.hpp"
#include "native/games/game_text.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string_view>

namespace fs = std::filesystem;

namespace brisel::games {
namespace {

constexpr std::string_view kGodotFile = "project.godot";
constexpr std::string_view kNamePrefix = "config/name=";

// Build, cache and dependency folders: the largest trees of typical projects, never projects.
constexpr std::array<std::string_view, 15> kSkippedFolders{
    "Temp",   "node_modules", "Library",     "obj",   "dist",     "target",           "build",    "__pycache__",
    "venv",   "Logs",         "DerivedDataCache", "Intermediate", "Saved", "Binaries", "node-gyp"};

constexpr std::array<std::string_view, 8> kHomeRoots{"Projects", "Documents", "Desktop", "Games",
                                                     "dev",      "src",       "godot",   "Unity"};

struct Entry {
  fs::directory_entry entry;
  std::string name;  // file name as text
};

// One listing of a folder, in the order the file system gives; `ok` false when it cannot be
// listed (an entry that cannot be read ends the listing there).
struct Listing {
  bool ok = false;
  std::vector<Entry> entries;

  bool has(std::string_view name) const {
    return std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
  }
};

Listing listFolder(const fs::path& folder) {
  Listing listing;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return listing;
  listing.ok = true;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    listing.entries.push_back(Entry{*it, pathText(it->path().filename())});
  }
  return listing;
}

bool isRegularFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool isFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The text after the last "." of a file name; none for "..", a name without ".", or one whose
// only "." is its first character.
std::optional<std::string_view> extensionOf(std::string_view name) {
  if (name == "..") return std::nullopt;
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::optional<std::string> readWholeFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

std::optional<Recognised> recogniseWith(const fs::path& folder, const Listing& listing) {
  // The listing only saves look-ups: a name it does not hold is not there. A folder that cannot
  // be listed may still be entered, so then the files are asked for directly.
  if (!listing.ok || listing.has(kGodotFile)) {
    fs::path godot = folder / kGodotFile;
    if (isRegularFile(godot)) {
      std::optional<std::string> name;
      if (auto text = readWholeFile(godot); text && isValidUtf8Text(*text)) name = godotProjectName(*text);
      return Recognised{"Godot", name ? *name : ownName(folder)};
    }
  }
  if (!listing.ok || (listing.has("ProjectSettings") && listing.has("Assets"))) {
    if (isRegularFile(folder / "ProjectSettings" / "ProjectVersion.txt") && isFolder(folder / "Assets"))
      return Recognised{"Unity", ownName(folder)};
  }
  for (const Entry& e : listing.entries) {
    auto ext = extensionOf(e.name);
    if (ext && toLowerAscii(*ext) == "uproject")
      return Recognised{"Unreal", e.name.substr(0, e.name.size() - ext->size() - 1)};
  }
  return std::nullopt;
}

bool isSkippedName(std::string_view name) {
  if (!name.empty() && name[0] == '.') return true;
  return std::find(kSkippedFolders.begin(), kSkippedFolders.end(), name) != kSkippedFolders.end();
}

class Scan {
 public:
  explicit Scan(const fs::path& home) : home_(home) {}

  void run(const fs::path& folder, int depth) {
    if (depth <= 0 || results_.size() >= kMaxProjectsPerScan) return;
    if (auto id = folderIdentity(folder)) {
      auto [it, inserted] = entered_.emplace(*id, depth);
      if (!inserted) {
        if (it->second >= depth) return;
        it->second = depth;
      }
    }
    Listing listing = listFolder(folder);
    if (auto project = recogniseWith(folder, listing)) {
      results_.push_back(DetectedGame{project->name, project->engine, displayPath(folder, home_)});
      return;
    }
    for (const Entry& e : listing.entries) {
      if (results_.size() >= kMaxProjectsPerScan) return;
      std::error_code ec;
      if (!e.entry.is_directory(ec) || ec) continue;  // follows links
      if (isSkippedName(e.name)) continue;
      run(e.entry.path(), depth - 1);
    }
  }

  std::vector<DetectedGame>& results() { return results_; }

 private:
  const fs::path& home_;
  std::vector<DetectedGame> results_;
  std::map<FolderId, int> entered_;  // folder -> the most depth it was entered with
};

void appendNew(std::vector<DetectedGame>& answer, std::set<std::string>& reported, std::vector<DetectedGame>& found) {
  for (DetectedGame& game : found)
    if (reported.insert(game.path).second) answer.push_back(std::move(game));
}

}  // namespace

std::optional<std::string> godotProjectName(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trimWhiteSpace(line);
    if (line.size() >= kNamePrefix.size() && line.substr(0, kNamePrefix.size()) == kNamePrefix) {
      std::string_view value = trimWhiteSpace(line.substr(kNamePrefix.size()));
      while (!value.empty() && value.front() == '"') value.remove_prefix(1);
      while (!value.empty() && value.back() == '"') value.remove_suffix(1);
      value = trimWhiteSpace(value);
      if (!value.empty()) return std::string(value);
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<Recognised> recognise(const fs::path& folder) { return recogniseWith(folder, listFolder(folder)); }

std::vector<DetectedGame> scanForProjects(const fs::path& folder, int depth, const fs::path& home) {
  Scan scan(home);
  scan.run(folder, depth);
  return std::move(scan.results());
}

std::vector<DetectedGame> detectGames(const fs::path& home) {
  std::vector<DetectedGame> answer;
  std::set<std::string> reported;
  for (std::string_view rootName : kHomeRoots) {
    fs::path root = home / rootName;
    if (!isFolder(root)) continue;
    std::vector<DetectedGame> found = scanForProjects(root, kHomeScanDepth, home);
    appendNew(answer, reported, found);
  }
  sortByName(answer);
  return answer;
}

std::vector<DetectedGame> detectGamePaths(const std::vector<std::string>& paths, const fs::path& home) {
  std::vector<DetectedGame> answer;
  std::set<std::string> reported;
  for (const std::string& text : paths) {
    fs::path dropped = expandPath(text, home);
    fs::path start = dropped;
    if (!isFolder(dropped)) start = parentFolder(dropped).value_or(dropped);

    bool found = false;
    std::optional<fs::path> folder = start;
    for (int i = 0; i < kUpwardFolders && folder; ++i, folder = parentFolder(*folder)) {
      if (auto project = recognise(*folder)) {
        std::string display = displayPath(*folder, home);
        if (reported.insert(display).second) answer.push_back(DetectedGame{project->name, project->engine, display});
        found = true;
        break;
      }
    }
    if (found) continue;
    std::vector<DetectedGame> below = scanForProjects(start, kDroppedScanDepth, home);
    appendNew(answer, reported, below);
  }
  sortByName(answer);
  return answer;
}

void sortByName(std::vector<DetectedGame>& games) {
  std::vector<std::pair<std::string, DetectedGame>> keyed;
  keyed.reserve(games.size());
  for (DetectedGame& g : games) keyed.emplace_back(toLowerUnicode(g.name), std::move(g));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  games.clear();
  for (auto& [key, g] : keyed) games.push_back(std::move(g));
}

}  // namespace brisel::games
