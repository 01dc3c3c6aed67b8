// The artifacts benchmarks' helper: packs a folder or uploads one file through the native code
// and prints the time it took and the peak resident memory of this process.
//   artifacts-bench pack FOLDER ARCHIVE
//   artifacts-bench upload BASE ROOM FROM FILE      (env BRISEL_SESSION: the session to send)
#include "native/artifacts/folder_packer.hpp"
#include "native/artifacts/upload.hpp"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

using namespace brisel;

namespace {

void report(std::chrono::steady_clock::time_point start) {
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.3f %ld\n", seconds, usage.ru_maxrss);  // seconds, peak RSS in KiB
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "pack") == 0) {
    auto start = std::chrono::steady_clock::now();
    std::string error = artifacts::packFolder(argv[2], argv[3]);
    if (!error.empty()) {
      std::cerr << error << "\n";
      return 1;
    }
    report(start);
    return 0;
  }
  if (argc == 6 && std::strcmp(argv[1], "upload") == 0) {
    std::string base = argv[2];
    net::HttpClient http;
    net::ServerConnection server(http, [&] { return base; }, "");
    if (const char* session = std::getenv("BRISEL_SESSION")) server.setSession(session);
    artifacts::UploadContext context{.server = server, .tempFolder = "/tmp"};
    std::uint64_t events = 0;
    context.progress = [&](const artifacts::UploadProgressEvent&) { ++events; };  // as the handler does
    auto start = std::chrono::steady_clock::now();
    artifacts::UploadOutcome out = artifacts::uploadArtifactPaths(argv[3], {argv[5]}, argv[4], context);
    if (!out.summary || !out.summary->ok) {
      std::cerr << (out.summary && !out.summary->failed.empty() ? out.summary->failed[0] : out.error) << "\n";
      return 1;
    }
    report(start);
    return 0;
  }
  std::cerr << "usage: artifacts-bench pack FOLDER ARCHIVE | upload BASE ROOM FROM FILE\n";
  return 2;
}
