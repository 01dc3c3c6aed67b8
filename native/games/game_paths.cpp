#include "native/games/game_paths.hpp"

#include <vector>

namespace fs = std::filesystem;

namespace brisel::games {
namespace {

bool isRootPart(const fs::path& part, const fs::path& whole) {
  return !part.empty() && (part == whole.root_name() || part == whole.root_directory());
}

// The components that carry meaning: root parts, then names; "." is dropped except as the
// first component of a relative path, and the empty name of a trailing separator is dropped.
std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> parts;
  bool first = true;
  for (const fs::path& part : path) {
    const auto& native = part.native();
    bool isRoot = isRootPart(part, path);
    if (!isRoot) {
      if (native.empty()) continue;
      if (native.size() == 1 && native[0] == '.' && !first) continue;
    }
    first = false;
    parts.push_back(part);
  }
  return parts;
}

bool isNormalName(const fs::path& part, const fs::path& whole) {
  const auto& native = part.native();
  if (isRootPart(part, whole)) return false;
  if (native.size() == 1 && native[0] == '.') return false;
  if (native.size() == 2 && native[0] == '.' && native[1] == '.') return false;
  return true;
}

}  // namespace

std::string displayPath(const fs::path& path, const fs::path& home) {
  std::string text = pathText(path);
  std::string homeText = pathText(home);
  if (text.size() >= homeText.size() && text.compare(0, homeText.size(), homeText) == 0)
    return "~" + text.substr(homeText.size());
  return text;
}

fs::path expandPath(std::string_view text, const fs::path& home) {
  if (text.size() >= 2 && text[0] == '~' && text[1] == '/') return home / fs::path(std::string(text.substr(2)));
  return fs::path(std::string(text));
}

std::string ownName(const fs::path& path) {
  std::vector<fs::path> parts = components(path);
  if (parts.empty() || !isNormalName(parts.back(), path)) return "";
  return pathText(parts.back());
}

std::optional<fs::path> parentFolder(const fs::path& path) {
  std::vector<fs::path> parts = components(path);
  if (parts.empty()) return std::nullopt;
  const fs::path& last = parts.back();
  if (isRootPart(last, path)) return std::nullopt;
  fs::path parent;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) parent /= parts[i];
  return parent;
}

}  // namespace brisel::games
