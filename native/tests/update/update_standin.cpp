// A small stand-in for the desktop app in the hand-over tests: it says which version it is and
// whether the previous executable is still kept beside it, then stays up. With "--install" it
// runs the real install against BRISEL_UPDATE_CHANNEL into BRISEL_UPDATE_WORK_FOLDER and exits
// when the hand-over asks it to, as the app does.
#include "native/games/platform_key.hpp"
#include "native/net/http_client.hpp"
#include "native/update/channels.hpp"
#include "native/update/install.hpp"

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const bool previous = fs::exists(fs::path(self.string() + ".previous"));
  std::printf("standin %s pid=%ld previous=%s\n", BRISEL_STANDIN_VERSION, static_cast<long>(getpid()),
              previous ? "present" : "absent");
  std::fflush(stdout);
  if (argc < 2 || std::strcmp(argv[1], "--install") != 0) {
    for (;;) pause();
  }

  brisel::net::HttpClient http;
  const char* channel = std::getenv("BRISEL_UPDATE_CHANNEL");
  const char* work = std::getenv("BRISEL_UPDATE_WORK_FOLDER");
  brisel::update::InstallContext context{
      {http, brisel::update::buildChannels(channel ? std::optional<std::string>(channel) : std::nullopt), ""},
      brisel::games::hostPlatformKey(),
      work ? fs::path(work) : brisel::update::defaultWorkFolder(),
      std::cerr};
  context.processId = static_cast<long>(getpid());
  std::mutex mutex;
  std::condition_variable exitAsked;
  bool exiting = false;
  context.requestExit = [&] {
    std::lock_guard lock(mutex);
    exiting = true;
    exitAsked.notify_all();
  };
  brisel::update::InstallResult result = brisel::update::installUpdate(context);
  if (!result.error.empty()) {
    std::printf("error: %s\n", result.error.c_str());
    return 1;
  }
  std::printf("answer: %s\n", result.answer.c_str());
  std::fflush(stdout);
  std::unique_lock lock(mutex);
  exitAsked.wait(lock, [&] { return exiting; });
  return 0;
}
