#include "native/games/launch.hpp"

#include "native/games/game_paths.hpp"
#include "native/games/game_text.hpp"
#include "native/games/package_archive.hpp"
#include "native/net/percent_encoding.hpp"
#include "native/net/sha256.hpp"

#include <map>
#include <memory>
#include <mutex>

namespace fs = std::filesystem;

namespace brisel::games {
namespace {

LaunchResult launchFailed(std::string text) { return LaunchResult{std::nullopt, std::move(text)}; }

bool cancelled(const LaunchContext& context) { return context.cancel && context.cancel->load(); }

std::string cancelledText(const std::string& name) { return "The launch of " + name + " was stopped before the game started."; }

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

bool isHostCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == ':' ||
         c == '-' || c == '_';
}

// Launches of one game version are serialised, so two of them never download into the same
// file or unpack into the same folder at once.
std::shared_ptr<std::mutex> versionLock(const std::string& key) {
  static std::mutex guard;
  static std::map<std::string, std::weak_ptr<std::mutex>> locks;
  std::lock_guard lock(guard);
  std::shared_ptr<std::mutex> m = locks[key].lock();
  if (!m) {
    m = std::make_shared<std::mutex>();
    locks[key] = m;
  }
  return m;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && toLowerAscii(a) == toLowerAscii(b);
}

// Steps from "is it installed?" to "the launch file exists"; an empty answer means installed.
std::string install(const GameManifest& manifest, const GamePackage& package, const fs::path& installFolder,
                    const fs::path& launchFile, LaunchContext& context) {
  std::error_code ec;
  if (fs::exists(launchFile, ec)) return {};

  const std::string& name = manifest.game;
  fs::path download = context.tempFolder / ("brisel-" + manifest.gameId + "-" + manifest.version + ".zip");
  if (std::string problem = downloadVerifiedPackage(package, name, download, context); !problem.empty()) return problem;

  fs::create_directories(installFolder, ec);
  if (ec) return "Could not install " + name + ". " + ec.message();
  if (context.progress) context.progress("unpack", 0, 0);
  UnpackResult unpacked = unpackPackage(download, installFolder, package.launch);
  if (!unpacked.ok) return "Could not install " + name + ". " + unpacked.error;
  fs::remove(download, ec);  // failing to delete is harmless
  // A stop during the unpacking leaves a complete install, but the game does not start.
  if (cancelled(context)) return cancelledText(name);
  return {};
}

}  // namespace

std::string downloadVerifiedPackage(const GamePackage& package, const std::string& name, const fs::path& download,
                                    LaunchContext& context) {
  std::error_code ec;
  // A link left at the fixed download name must not redirect the write elsewhere.
  if (fs::is_symlink(fs::symlink_status(download, ec))) fs::remove(download, ec);

  const std::string& base = context.server.base();
  std::string url = packageUrl(package.url, base);
  // The digest is taken from the bytes as they are written, so the file is not read twice.
  net::Sha256 digest;
  net::DownloadOptions options;
  options.digest = &digest;
  options.keepPartialFile = true;
  options.cancel = context.cancel;
  if (context.progress) {
    std::uint64_t total = package.size.value_or(0);
    // About a hundred reports per download: enough for a bar, few enough for the page.
    std::uint64_t step = total > 0 ? total / 100 : 1 << 20;
    std::uint64_t next = 0;
    context.progress("download", 0, total);
    options.progress = [&context, total, step, next](std::uint64_t received, std::optional<std::uint64_t>) mutable {
      if (received < next && received != total) return;
      next = received + (step > 0 ? step : 1);
      context.progress("download", received, total);
    };
  }
  net::HttpResult result;
  // Redirects are followed here, not by the transfer, so the invite token goes to the Brisel
  // server only and each hop is checked: at most five, each to an "https://" address.
  for (int hop = 0;; ++hop) {
    bool onServer = url.size() > base.size() && url.compare(0, base.size(), base) == 0 && url[base.size()] == '/';
    net::HttpRequest request = onServer ? context.server.request(url) : net::HttpRequest{url, {}, {}};
    request.timeout = context.downloadLimit;
    result = context.server.http().downloadToFile(request, download, options);
    if (result.status < 300 || result.status >= 400 || !result.error.empty()) break;
    if (result.location.rfind("https://", 0) != 0) {
      fs::remove(download, ec);
      return "Could not download " + name + ". The package address redirects to \"" + lossyUtf8(result.location) +
             "\", which is not an https:// address.";
    }
    if (hop == 5) {
      fs::remove(download, ec);
      return "Could not download " + name + ". The package address redirects more than 5 times.";
    }
    url = result.location;
  }
  if (cancelled(context)) {
    fs::remove(download, ec);  // a stopped launch leaves no half download behind
    return cancelledText(name);
  }
  if (std::string failure = result.failure(); !failure.empty()) return "Could not download " + name + ". " + failure;

  std::uintmax_t length = fs::file_size(download, ec);
  if (ec) return ec.message();
  if (package.size && length != *package.size) {
    fs::remove(download, ec);
    return "The download of " + name + " was incomplete (" + std::to_string(length) + " of " +
           std::to_string(*package.size) + " bytes). Try again.";
  }
  if (!package.sha256 || !equalIgnoringAsciiCase(digest.hexDigest(), *package.sha256)) {
    fs::remove(download, ec);
    return "The download of " + name + " was corrupted (checksum mismatch). Try again.";
  }
  return {};
}

bool isUsableFolderName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // A NUL would cut the name short on its way to the system.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool isUsableLaunchPath(std::string_view launch) {
  if (launch.empty() || launch.find('\0') != std::string_view::npos) return false;
  if (fs::path(std::string(launch)).is_absolute() || launch[0] == '/' || launch[0] == '\\') return false;
  if (launch.size() >= 2 && launch[1] == ':') return false;  // a drive on Windows
  std::size_t start = 0;
  while (start <= launch.size()) {
    std::size_t end = launch.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = launch.size();
    if (launch.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string packageUrl(std::string_view url, std::string_view serverBase) {
  if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) return std::string(url);
  while (!url.empty() && url.front() == '/') url.remove_prefix(1);
  return std::string(serverBase) + "/" + std::string(url);
}

std::string normalisedRole(const std::optional<std::string>& role) {
  return toLowerUnicode(trimWhiteSpace(role ? *role : std::string("solo")));
}

const std::vector<std::string>& argumentsForRole(const std::string& role, const GameNetwork& network) {
  if (role == "host") return network.hostArgs.empty() ? network.launchArgs : network.hostArgs;
  if (role == "join") return network.joinArgs;
  return network.launchArgs;
}

std::string hostAddress(const std::optional<std::string>& hostIp, const GameNetwork& network) {
  if (hostIp) {
    std::string_view given = trimWhiteSpace(*hostIp);
    bool usable = !given.empty() && given.size() <= 255;
    for (char c : given) usable = usable && isHostCharacter(c);
    if (usable) return std::string(given);
  }
  return std::string(trimWhiteSpace(network.hostIp));
}

std::vector<std::string> buildArguments(const std::vector<std::string>& templates, const std::string& host,
                                        const std::string& gameId) {
  std::vector<std::string> args;
  for (std::string arg : templates) {
    replaceAll(arg, "{host_ip}", host);
    replaceAll(arg, "{host}", host);
    replaceAll(arg, "{game_id}", gameId);
    if (!trimWhiteSpace(arg).empty()) args.push_back(std::move(arg));
  }
  return args;
}

LaunchResult launchGame(const LaunchRequest& request, LaunchContext& context) {
  std::string manifestUrl = context.server.base() + "/games/manifest/" + net::percentEncode(request.gameId) + ".json";
  net::HttpRequest manifestRequest = context.server.request(manifestUrl);
  // A manifest is a few hundred bytes: a huge or endless answer is cut off, never held whole.
  manifestRequest.maxBodyBytes = 1024 * 1024;
  net::HttpResult answer = context.server.http().get(manifestRequest);
  if (answer.bodyTooLarge) return launchFailed("The game manifest is larger than 1048576 bytes.");
  if (std::string failure = answer.failure(); !failure.empty()) return launchFailed(failure);
  ManifestRead read = parseGameManifest(answer.body);
  if (!read.manifest) return launchFailed(read.error);
  const GameManifest& manifest = *read.manifest;

  auto found = manifest.packages.find(context.platformKey);
  if (found == manifest.packages.end())
    return launchFailed("No " + context.platformKey + " package is published for this game.");
  const GamePackage& package = found->second;

  if (!isUsableFolderName(manifest.gameId))
    return launchFailed("The game manifest names an unusable game_id \"" + lossyUtf8(manifest.gameId) + "\".");
  if (!isUsableFolderName(manifest.version))
    return launchFailed("The game manifest names an unusable version \"" + lossyUtf8(manifest.version) + "\".");
  if (!isUsableLaunchPath(package.launch))
    return launchFailed("The game manifest names an unusable launch path \"" + lossyUtf8(package.launch) + "\".");
  if (!package.sha256)
    return launchFailed("The " + context.platformKey + " package of " + manifest.game +
                  " has no digest (sha256), so it is not downloaded or started.");

  // From here on a stop_game for this game cancels the launch.
  RunningGames::LaunchFlag flag = context.registry.beginLaunch(manifest.gameId);
  struct EndLaunch {
    LaunchContext& context;
    const std::string& gameId;
    const RunningGames::LaunchFlag& flag;
    ~EndLaunch() {
      context.cancel = nullptr;
      context.registry.endLaunch(gameId, flag);
    }
  } endLaunch{context, manifest.gameId, flag};
  context.cancel = flag.get();

  fs::path installFolder = context.gamesFolder() / manifest.gameId / manifest.version;
  fs::path launchFile = installFolder / fs::path(package.launch);
  {
    auto lock = versionLock(pathText(installFolder));
    std::lock_guard guard(*lock);
    if (std::string problem = install(manifest, package, installFolder, launchFile, context); !problem.empty())
      return launchFailed(problem);
    std::error_code ec;
    if (!fs::exists(launchFile, ec)) return launchFailed("Launch file was not found: " + pathText(launchFile));
  }

  std::string role = normalisedRole(request.role);
  std::vector<std::string> args =
      buildArguments(argumentsForRole(role, manifest.network), hostAddress(request.hostIp, manifest.network), manifest.gameId);
  // The last run's output only, beside the install, so a crash can be looked into without the
  // log growing run after run.
  fs::path log = installFolder.parent_path() / (manifest.version + ".log");
  platform::ChildStart failure;
  RunningGames::Start outcome = context.registry.startUnlessCancelled(
      manifest.gameId, flag, [&] { return platform::startChild(launchFile, args, launchFile.parent_path(), log); }, failure);
  if (outcome == RunningGames::Start::Cancelled) return launchFailed(cancelledText(manifest.game));
  if (outcome == RunningGames::Start::Failed) {
    if (failure.notExecutable) return launchFailed("Launch file cannot be executed: " + pathText(launchFile));
    return launchFailed(failure.error);
  }
  return LaunchResult{"Launching " + manifest.game + " (" + role + ")", {}};
}

std::string stopGame(const std::string& gameId, RunningGames& registry) {
  bool cancelledLaunch = registry.cancelLaunches(gameId);
  bool stopped = registry.stop(gameId);
  if (cancelledLaunch) return "Stopped the launch before the game started";
  return stopped ? "Game stopped" : "No tracked game was running";
}

}  // namespace brisel::games
