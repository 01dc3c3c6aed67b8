#pragma once
// Running brisel-cli and other programs from the input tests: argument lists, no shell.
#ifdef _WIN32
#include "native/tests/support/windows_program.hpp"

namespace brisel::input::testing {

struct ProgramRun {
  int exitCode = -1;
  std::string out, err;
};

// BRISEL_INPUT_RECORD is never inherited, only given through `extraEnv`.
inline ProgramRun cli(const std::string& name, const std::string& args, const std::vector<std::string>& extraEnv = {}) {
  std::vector<std::string> env{"BRISEL_INPUT_RECORD="};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  testsupport::ProgramOutput run = testsupport::runWindowsProgram({BRISEL_CLI_PATH, "invoke", name, args}, env);
  return {run.exitCode, run.out, run.err};
}

}  // namespace brisel::input::testing
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

extern char** environ;

namespace brisel::input::testing {

struct ProgramRun {
  int exitCode = -1;
  std::string out, err;
};

// Runs a program with arguments (no shell) and collects its output. DISPLAY can be changed or
// removed; BRISEL_INPUT_RECORD is never inherited, only given through `extraEnv`.
inline ProgramRun runProgram(std::vector<std::string> argv, const char* display = nullptr, bool dropDisplay = false,
                             const std::vector<std::string>& extraEnv = {}) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.starts_with("DISPLAY=") && (display || dropDisplay)) continue;
    if (entry.starts_with("BRISEL_INPUT_RECORD=")) continue;
    env.push_back(entry);
  }
  if (display) env.push_back(std::string("DISPLAY=") + display);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp, args;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);

  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  ProgramRun run;
  auto drain = [](int fd, std::string& into) {
    std::array<char, 4096> buf{};
    ssize_t n;
    while ((n = read(fd, buf.data(), buf.size())) > 0) into.append(buf.data(), static_cast<size_t>(n));
    close(fd);
  };
  drain(outPipe[0], run.out);
  drain(errPipe[0], run.err);
  if (spawned != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

inline ProgramRun cli(const std::string& name, const std::string& args, const std::vector<std::string>& extraEnv = {}) {
  return runProgram({BRISEL_CLI_PATH, "invoke", name, args}, nullptr, false, extraEnv);
}

}  // namespace brisel::input::testing
#endif
