#include "native/platform/child_process.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace brisel::platform {
namespace {

// Shared by the child's owner and its reaper thread, which outlives the owner when needed.
struct ChildState {
  std::mutex mutex;
  pid_t pid = 0;
  bool reaped = false;

  // Reaps under the lock, so a kill is never sent to an id that was already given back.
  void reap() {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    reaped = true;
  }
};

class PosixChild : public ChildProcess {
 public:
  explicit PosixChild(std::shared_ptr<ChildState> state) : state_(std::move(state)) {}
  long pid() const override { return state_->pid; }
  void terminateAndWait() override {
    std::lock_guard lock(state_->mutex);
    if (state_->reaped) return;
    ::kill(state_->pid, SIGKILL);
    state_->reap();
  }
  bool hasExited() const override {
    std::lock_guard lock(state_->mutex);
    return state_->reaped;
  }

 private:
  std::shared_ptr<ChildState> state_;
};

// Waits for the end without reaping (WNOWAIT), then reaps under the lock unless a stop did.
void watchForExit(std::shared_ptr<ChildState> state) {
  std::thread([state = std::move(state)] {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(state->mutex);
    if (!state->reaped) state->reap();
  }).detach();
}

std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

ChildStart startChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& workingFolder, const std::filesystem::path& outputFile) {
  ChildStart result;
  std::string path = program.string();
  std::vector<char*> argv = argvOf(path, args);
  // Opened here, not in the child, so a log that cannot be written falls back to nothing.
  int output = -1;
  if (!outputFile.empty())
    output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so terminal signals meant for us do not reach the game.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (output >= 0) ::close(output);
  if (rc != 0) {
    result.error = std::strerror(rc);
    result.notExecutable = rc == EACCES || rc == ENOEXEC;
    return result;
  }
  auto state = std::make_shared<ChildState>();
  state->pid = pid;
  watchForExit(state);
  result.child = std::make_unique<PosixChild>(std::move(state));
  return result;
}

RunResult runAndWait(const std::string& program, const std::vector<std::string>& args) {
  RunResult result;
  std::vector<char*> argv = argvOf(program, args);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    result.error = std::strerror(rc);
    return result;
  }
  result.started = true;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace brisel::platform
