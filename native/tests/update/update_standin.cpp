// A small stand-in for the desktop app in the hand-over tests: it says which version it is and
// whether the previous executable is still kept beside it, then stays up. With "--install" it
// runs the real install against BRISEL_UPDATE_CHANNEL into BRISEL_UPDATE_WORK_FOLDER and exits
// when the hand-over asks it to, as the app does.
#include "native/games/platform_key.hpp"
#include "native/net/http_client.hpp"
#include "native/update/channels.hpp"
#include "native/update/install.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>

namespace {

// One line of what the stand-in says: appended to the file BRISEL_STANDIN_OUTPUT names (one write,
// so the processes of a hand-over never interleave), since the hand-over starts the next version
// with no output of its own; else to standard output.
void say(const std::string& line) {
  const std::string text = line + "\n";
  if (const char* file = std::getenv("BRISEL_STANDIN_OUTPUT"); file && *file) {
    int fd = open(file, O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (fd >= 0) {
      (void)!write(fd, text.data(), text.size());
      close(fd);
    }
    return;
  }
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const bool previous = fs::exists(fs::path(self.string() + ".previous"));
  say(std::string("standin ") + BRISEL_STANDIN_VERSION + " pid=" + std::to_string(getpid()) +
      " previous=" + (previous ? "present" : "absent"));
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
    say("error: " + result.error);
    return 1;
  }
  say("answer: " + result.answer);
  std::unique_lock lock(mutex);
  exitAsked.wait(lock, [&] { return exiting; });
  return 0;
}
