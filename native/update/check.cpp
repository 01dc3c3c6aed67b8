#include "native/update/check.hpp"

#include "native/games/platform_key.hpp"
#include "native/update/version.hpp"

#include <thread>

namespace brisel::update {

UpdateCheck checkAgainst(const AppManifest& manifest, const std::string& platformKey) {
  UpdateCheck check;
  check.current = std::string(kCurrentVersion);
  check.latest = manifest.version;
  check.available = manifest.package(platformKey) != nullptr && compareVersions(manifest.version, kCurrentVersion) > 0;
  return check;
}

CheckResult checkForUpdate(const UpdateSource& source, const std::string& platformKey) {
  ManifestFetch fetch = fetchAppManifest(source);
  if (!fetch.manifest) return {std::nullopt, fetch.error};
  return {checkAgainst(*fetch.manifest, platformKey), {}};
}

nlohmann::ordered_json checkAnswer(const UpdateCheck& check) {
  nlohmann::ordered_json answer;
  answer["available"] = check.available;
  answer["current"] = check.current;
  answer["latest"] = check.latest;
  return answer;
}

void runUpdateWatcher(const std::string& platformKey, const WatcherHooks& hooks) {
  if (!hooks.wait(kWatcherFirstWait)) return;
  do {
    ManifestFetch fetch = hooks.fetch();
    if (fetch.manifest) {
      UpdateCheck check = checkAgainst(*fetch.manifest, platformKey);
      if (check.available) hooks.announce(checkAnswer(check).dump());
    }
  } while (hooks.wait(kWatcherInterval));
}

void startUpdateWatcher(std::function<void(std::string payload)> announce) {
  std::thread([announce = std::move(announce)] {
    WatcherHooks hooks;
    hooks.fetch = [] { return fetchAppManifest(processUpdateSource()); };
    hooks.announce = announce;
    hooks.wait = [](std::chrono::seconds time) {
      std::this_thread::sleep_for(time);
      return true;
    };
    runUpdateWatcher(games::hostPlatformKey(), hooks);
  }).detach();
}

}  // namespace brisel::update
