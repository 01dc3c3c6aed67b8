#include "native/games/publish.hpp"

#include "native/games/game_paths.hpp"
#include "native/games/game_text.hpp"
#include "native/games/zip_listing.hpp"
#include "native/net/percent_encoding.hpp"

#include <array>

namespace fs = std::filesystem;

namespace brisel::games {
namespace {

constexpr std::string_view kWindows = "windows-x86_64";
constexpr std::string_view kLinux = "linux-x86_64";

PublishResult publishFailed(std::string text) { return PublishResult{std::nullopt, std::move(text)}; }

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

std::string publishDisplayName(std::string_view name, const fs::path& projectFolder) {
  std::string_view trimmed = trimWhiteSpace(name);
  if (!trimmed.empty()) return std::string(trimmed);
  std::string own = ownName(projectFolder);
  return own.empty() ? "Game" : own;
}

std::string gameSlug(std::string_view displayName) {
  std::string lower = toLowerUnicode(displayName);
  std::string slug;
  bool pendingSeparator = false;
  for (char c : lower) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum) {
      if (pendingSeparator && !slug.empty()) slug += '-';
      pendingSeparator = false;
      slug += c;
    } else if (c == ' ' || c == '-' || c == '.' || c == '_') {
      pendingSeparator = true;
    }
    // Every other byte (including all of a non-ASCII character) is dropped.
  }
  return slug.empty() ? "game" : slug;
}

std::optional<std::string> releasePlatform(std::string_view fileName) {
  std::string lower = toLowerUnicode(fileName);
  if (contains(lower, "windows") || contains(lower, "win64") || contains(lower, "win-x86_64")) return std::string(kWindows);
  if (contains(lower, "linux") || contains(lower, "x86_64")) return std::string(kLinux);
  return std::nullopt;
}

std::vector<ReleaseArchive> findReleaseArchives(const fs::path& projectFolder) {
  std::vector<ReleaseArchive> found;
  const std::array<fs::path, 4> folders{projectFolder / "build" / "releases", projectFolder / "dist",
                                        projectFolder / "build", projectFolder};
  for (const fs::path& folder : folders) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) continue;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      std::string fileName = pathText(it->path().filename());
      std::size_t dot = fileName.rfind('.');
      if (fileName == ".." || dot == std::string::npos || dot == 0) continue;
      if (toLowerAscii(fileName.substr(dot + 1)) != "zip") continue;
      if (auto platform = releasePlatform(fileName)) found.push_back(ReleaseArchive{*platform, it->path()});
    }
  }
  return found;
}

std::optional<std::string> pickLaunchEntry(const std::vector<std::string>& entries, std::string_view platform) {
  static constexpr std::array<std::string_view, 3> kWindowsSuffixes{".exe", ".cmd", ".bat"};
  static constexpr std::array<std::string_view, 3> kOtherSuffixes{".x86_64", ".sh", ".py"};
  const auto& suffixes = platform == kWindows ? kWindowsSuffixes : kOtherSuffixes;
  for (std::string_view suffix : suffixes)
    for (const std::string& entry : entries)
      if (endsWith(toLowerUnicode(entry), suffix)) return entry;
  return std::nullopt;
}

PublishResult publishGame(std::string_view projectPath, std::string_view name, PublishContext& context) {
  fs::path folder = expandPath(projectPath, context.home);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return publishFailed("Game project folder was not found.");

  std::string displayName = publishDisplayName(name, folder);
  std::string gameId = gameSlug(displayName);
  auto sinceEpoch = context.now().time_since_epoch();
  if (sinceEpoch.count() < 0) return publishFailed("The system clock is set before 1970-01-01 00:00:00 UTC.");
  std::string version = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count());

  std::vector<ReleaseArchive> archives = findReleaseArchives(folder);
  if (archives.empty()) return publishFailed("No release ZIPs found. Export the game first, then import again.");

  PublishAnswer answer;
  for (const ReleaseArchive& archive : archives) {
    auto names = zipEntryNames(archive.path);
    if (!names) return publishFailed("Could not inspect release zip. Install unzip and try again.");
    auto launch = pickLaunchEntry(releaseListing(*names), archive.platform);
    if (!launch) return publishFailed("No launch file found in " + pathText(archive.path));

    // The archive's length is read here so that a file that went away fails with the system's
    // text; the upload itself measures it again as it streams.
    static_cast<void>(fs::file_size(archive.path, ec));
    if (ec) return publishFailed(ec.message());

    std::string url = context.server.base() + "/games/publish?name=" + net::percentEncode(displayName) +
                      "&game_id=" + net::percentEncode(gameId) + "&platform=" + net::percentEncode(archive.platform) +
                      "&launch=" + net::percentEncode(*launch) + "&version=" + net::percentEncode(version);
    net::HttpResult result = context.server.http().postFile(context.server.request(url), archive.path);
    if (std::string failure = result.failure(); !failure.empty()) return publishFailed(failure);
    answer.published.push_back(archive.platform);
  }
  answer.message = "Published " + displayName + " for " + std::to_string(answer.published.size()) + " platform(s).";
  return PublishResult{std::move(answer), {}};
}

}  // namespace brisel::games
