// Reads the update manifest of a channel and downloads and verifies this host's package through
// the install's own download (streamed to the partial file, digest taken on the way, size and
// SHA-256 checked, renamed into place); prints the seconds it took and the peak resident memory.
//   update-download-verify CHANNEL TARGET_FILE      (env BRISEL_CA_BUNDLE: the channel's authority)
#include "native/games/platform_key.hpp"
#include "native/update/install.hpp"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>

using namespace brisel;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: update-download-verify CHANNEL TARGET_FILE\n";
    return 2;
  }
  net::HttpClient http;
  std::ostringstream progress;
  update::InstallContext context{{http, update::channelList({argv[1]}), ""}, games::hostPlatformKey(),
                                 std::filesystem::path(argv[2]).parent_path(), progress};
  const auto start = std::chrono::steady_clock::now();
  update::ManifestFetch fetch = update::fetchAppManifest(context.source);
  const update::AppPackage* package = fetch.manifest ? fetch.manifest->package(context.platformKey) : nullptr;
  if (!package || !package->sha256) {
    std::cerr << "no package: " << fetch.error << "\n";
    return 1;
  }
  update::PackageAddress address = update::packageAddress(package->url, fetch.base);
  std::string problem = update::downloadVerified(address.url, *package, argv[2], context);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!problem.empty()) {
    std::cerr << problem << "\n";
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.3f %ld\n", seconds, usage.ru_maxrss);  // seconds, peak RSS in KiB
  return 0;
}
