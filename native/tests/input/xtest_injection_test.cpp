// The real XTest sink under an X display (Xvfb in `make test`), driven through brisel-cli as the
// shell drives the command table: moves land where expected, clicks, wheel turns and keys reach
// an X client, keys held when the process ends are released. Skipped without DISPLAY.
#include "native/tests/input/program_run.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace brisel::input::testing {
namespace {

// The recording X client, started for one test and ended by its process id.
class XRecorder {
 public:
  XRecorder() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char* argv[] = {const_cast<char*>(BRISEL_X_RECORDER_PATH), nullptr};
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    fd_ = fds[0];
  }
  ~XRecorder() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  // The next line, or "" when none arrives within the time limit.
  std::string line(int timeoutMs = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string out = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return out;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
      std::array<char, 1024> buf{};
      ssize_t n = read(fd_, buf.data(), buf.size());
      if (n <= 0) return "";
      buffer_.append(buf.data(), static_cast<size_t>(n));
    }
  }

  std::vector<std::string> lines(std::size_t count) {
    std::vector<std::string> out;
    while (out.size() < count) {
      std::string next = line();
      if (next.empty()) break;
      out.push_back(next);
    }
    return out;
  }

 private:
  pid_t pid_ = 0;
  int fd_ = -1;
  std::string buffer_;
};

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

class XTestInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (DISPLAY is not set)";
    ProgramRun geometry = runProgram({"xdotool", "getdisplaygeometry"});
    ASSERT_EQ(geometry.exitCode, 0) << geometry.err;
    std::istringstream(geometry.out) >> width_ >> height_;
    ASSERT_GT(width_, 1);
  }
  int width_ = 0, height_ = 0;
};

TEST_F(XTestInjection, MovesLandWhereTheFractionsPoint) {
  struct MoveCase {
    const char* event;
    double fx, fy;  // expected position as a fraction of (size - 1)
  };
  const MoveCase cases[] = {
      {R"({"kind":"move","x":0,"y":0})", 0, 0},
      {R"({"kind":"move","x":1,"y":1})", 1, 1},
      {R"({"kind":"move","x":0.5,"y":0.5})", 32768 / 65535.0, 32768 / 65535.0},
      {R"({"kind":"move","x":1.2,"y":-0.3})", 1, 0},
      {R"({"kind":"move","x":0.25,"y":0.75})", 16384 / 65535.0, 49151 / 65535.0},
  };
  for (const MoveCase& c : cases) {
    ProgramRun run = cli("remote_control_input", std::string(R"({"event":)") + c.event + "}");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "\"remote input applied\"\n");
    ProgramRun where = runProgram({"xdotool", "getmouselocation"});
    int x = -1, y = -1;
    std::sscanf(where.out.c_str(), "x:%d y:%d", &x, &y);
    EXPECT_EQ(x, std::lround(c.fx * (width_ - 1))) << c.event << " " << where.out;
    EXPECT_EQ(y, std::lround(c.fy * (height_ - 1))) << c.event << " " << where.out;
  }
}

TEST_F(XTestInjection, ClicksWheelTurnsAndKeysReachAnXClient) {
  XRecorder recorder;
  ASSERT_EQ(recorder.line().rfind("ready", 0), 0u);
  ProgramRun run = cli("remote_control_input_batch", R"({"events":[
      {"kind":"move","x":0.9,"y":0.9},
      {"kind":"down","x":0.25,"y":0.75,"button":0}, {"kind":"up","x":0.25,"y":0.75,"button":0},
      {"kind":"down","x":0.25,"y":0.75,"button":1}, {"kind":"up","x":0.25,"y":0.75,"button":1},
      {"kind":"down","x":0.25,"y":0.75,"button":2}, {"kind":"up","x":0.25,"y":0.75,"button":2},
      {"kind":"wheel","dy":100}, {"kind":"wheel","dy":-30}, {"kind":"wheel","dx":-20,"dy":0.1},
      {"kind":"key","code":"KeyQ","key":"q","state":"down"}, {"kind":"key","code":"KeyQ","key":"q","state":"up"},
      {"kind":"key","code":"F24","state":"down"},
      {"kind":"key","code":"Minus","key":"-","state":"down"},
      {"kind":"key","code":"ShiftLeft","state":"down"}, {"kind":"key","code":"Digit7","key":"&","state":"down"},
      {"kind":"key","code":"Digit7","key":"&","state":"up"}, {"kind":"key","code":"ShiftLeft","state":"up"},
      {"kind":"key","code":" Enter ","state":"down"}, {"kind":"key","code":"Enter","state":"up"}
  ]})");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "\"remote input batch applied: 20\"\n");

  std::string at = " " + std::to_string(std::lround(16384 / 65535.0 * (width_ - 1))) + " " +
                   std::to_string(std::lround(49151 / 65535.0 * (height_ - 1)));
  // dy 100 is -200 (two clicks down), dy -30 is +60 (one click up), dx -20 is -40 (one click left).
  std::vector<std::string> expected = {
      "button-press 1" + at, "button-release 1" + at, "button-press 2" + at, "button-release 2" + at,
      "button-press 3" + at, "button-release 3" + at, "button-press 5" + at, "button-release 5" + at,
      "button-press 5" + at, "button-release 5" + at, "button-press 4" + at, "button-release 4" + at,
      "button-press 6" + at, "button-release 6" + at,
      // F24 has no key code in this layout: skipped; Minus is dropped before any sink.
      "key-press q", "key-release q", "key-press Shift_L", "key-press 7", "key-release 7",
      "key-release Shift_L", "key-press Return", "key-release Return"};
  EXPECT_EQ(joined(recorder.lines(expected.size())), joined(expected));
  EXPECT_EQ(recorder.line(300), "") << "nothing more was injected";
}

TEST_F(XTestInjection, KeysAndButtonsStillHeldAreReleasedWhenTheProcessEnds) {
  XRecorder recorder;
  ASSERT_EQ(recorder.line().rfind("ready", 0), 0u);
  ProgramRun run = cli("remote_control_input_batch", R"({"events":[
      {"kind":"down","x":0,"y":0,"button":2}, {"kind":"key","code":"ControlLeft"}, {"kind":"key","code":"KeyC"}
  ]})");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> expected = {"button-press 3 0 0", "key-press Control_L", "key-press c",
                                       "button-release 3 0 0", "key-release Control_L", "key-release c"};
  EXPECT_EQ(joined(recorder.lines(expected.size())), joined(expected));
}

TEST(XTestDisplay, ADisplayThatCannotBeOpenedFailsTheEventWithAClearText) {
  ProgramRun unset = runProgram({BRISEL_CLI_PATH, "invoke", "remote_control_input", R"({"event":{"kind":"move"}})"},
                         nullptr, true);
  EXPECT_EQ(unset.exitCode, 1);
  EXPECT_EQ(unset.err, "Remote input needs an X display, and DISPLAY is not set.\n");

  ProgramRun missing = runProgram(
      {BRISEL_CLI_PATH, "invoke", "remote_control_input_batch", R"({"events":[{"kind":"key","code":"KeyA"}]})"},
      ":4093");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "Could not open the X display \":4093\" for remote input.\n");

  // Events that inject nothing never need the display.
  ProgramRun nothing = runProgram(
      {BRISEL_CLI_PATH, "invoke", "remote_control_input_batch", R"({"events":[{"kind":"wheel"},{"kind":"noop"}]})"},
      nullptr, true);
  EXPECT_EQ(nothing.exitCode, 0) << nothing.err;
  EXPECT_EQ(nothing.out, "\"remote input batch applied: 2\"\n");
}

}  // namespace
}  // namespace brisel::input::testing
