// brisel-cli as a build script uses it: a real process, its output streams and exit codes.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct CliRun {
  int exitCode;
  std::string out, err;
};

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

CliRun runCli(const std::string& arguments, const std::string& env = "") {
  char tmpl[] = "/tmp/brisel-cli-err-XXXXXX";
  int fd = mkstemp(tmpl);
  close(fd);
  std::string command = env + " " + quote(BRISEL_CLI_PATH) + " " + arguments + " 2>" + tmpl;
  CliRun run{};
  FILE* pipe = popen(command.c_str(), "r");
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) run.out.append(buf.data(), n);
  int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(tmpl);
  run.err.assign(std::istreambuf_iterator<char>(in), {});
  fs::remove(tmpl);
  return run;
}

TEST(BriselCli, FailureGoesToStandardErrorWithExitOne) {
  CliRun r = runCli("invoke launch_game " + quote("{\"role\":\"host\"}"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Command \"launch_game\": argument \"gameId\" is missing.\n");

  CliRun unknown = runCli("invoke voice_call");
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_EQ(unknown.err, "Unknown command \"voice_call\".\n");
}

TEST(BriselCli, SuccessPrintsTheAnswerAsJson) {
  char tmpl[] = "/tmp/brisel-cli-path-XXXXXX";
  fs::path dir(mkdtemp(tmpl));
  std::ofstream(dir / "gnome-control-center") << "#!/bin/sh\nexit 0\n";
  fs::permissions(dir / "gnome-control-center", fs::perms::owner_all);
  CliRun r = runCli("invoke open_auto_fix " + quote("{\"kind\":\"network\"}"), "PATH=" + dir.string());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "\"Opened system settings.\"\n");
  fs::remove_all(dir);
}

TEST(BriselCli, CommandsNeedingTheWindowSaySo) {
  CliRun r = runCli("invoke pick_artifact_paths");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "pick_artifact_paths needs the app window; brisel-cli has none.\n");
}

TEST(BriselCli, WrongUsageExitsTwo) {
  EXPECT_EQ(runCli("").exitCode, 2);
  EXPECT_EQ(runCli("run detect_games").exitCode, 2);
  CliRun list = runCli("list");
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_NE(list.out.find("remote_control_input_batch\n"), std::string::npos);
}

TEST(BriselCli, SessionRunsEachLineInOrderAndKeepsGoingAfterAnError) {
  CliRun r = runCli("session", "printf '%s\\n' 'stop_game {\"gameId\":7}' '' 'voice_call' "
                               "'launch_game {}' |");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "{\"command\":\"stop_game\",\"error\":\"Command \\\"stop_game\\\": argument \\\"gameId\\\" must be text.\"}\n"
            "{\"command\":\"voice_call\",\"error\":\"Unknown command \\\"voice_call\\\".\"}\n"
            "{\"command\":\"launch_game\",\"error\":\"Command \\\"launch_game\\\": argument \\\"gameId\\\" is missing.\"}\n");
}

}  // namespace
