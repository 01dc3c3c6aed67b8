// Downloads one game's package from a Brisel server through the launch code's own download and
// verification (streamed to a file, digest taken on the way, size and SHA-256 checked) and
// prints the time it took and the peak resident memory of this process.
//   games-download-verify BASE GAME_ID PLATFORM FILE      (env BRISEL_SESSION: the session to send)
#include "native/games/launch.hpp"
#include "native/games/manifest.hpp"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

using namespace brisel;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: games-download-verify BASE GAME_ID PLATFORM FILE\n";
    return 2;
  }
  std::string base = argv[1];
  net::HttpClient http;
  net::ServerConnection server(http, [&] { return base; }, "");
  // Signed in as brisel-cli is: the session from the environment.
  if (const char* session = std::getenv("BRISEL_SESSION")) server.setSession(session);
  net::HttpResult answer = http.get(server.request(base + "/games/manifest/" + argv[2] + ".json"));
  games::ManifestRead read = games::parseGameManifest(answer.body);
  if (!read.manifest || !read.manifest->packages.count(argv[3])) {
    std::cerr << "no manifest: " << answer.failure() << read.error << "\n";
    return 1;
  }
  games::RunningGames registry;
  games::LaunchContext context{server, registry, [] { return std::filesystem::path("/nonexistent"); }, "/tmp", argv[3]};
  auto start = std::chrono::steady_clock::now();
  std::string problem =
      games::downloadVerifiedPackage(read.manifest->packages.at(argv[3]), read.manifest->game, argv[4], context);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!problem.empty()) {
    std::cerr << problem << "\n";
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.3f %ld\n", seconds, usage.ru_maxrss);  // seconds, peak RSS in KiB
  return 0;
}
