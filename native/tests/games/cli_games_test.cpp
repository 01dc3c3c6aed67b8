// The five game commands through brisel-cli, as a studio's build script would run them: the
// argument decoding of the command table, the process's server base from BRISEL_SERVER_URL, the
// games folder from XDG_DATA_HOME and downloads in TMPDIR.
#include "native/tests/games/brisel_server.hpp"
#include "native/tests/games/temp_tree.hpp"
#include "native/tests/games/test_zip.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;

namespace brisel::games {
namespace {

using testing::TempTree;
using testing::ZipItem;

struct CliRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

CliRun cli(const std::string& env, const std::string& command, const std::string& args) {
  std::string line = env + " " + BRISEL_CLI_PATH + " invoke " + command + " " + quoted(args) + " 2>&1";
  CliRun run;
  FILE* pipe = ::popen(line.c_str(), "r");
  std::array<char, 4096> buffer;
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
  int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (!run.output.empty() && run.output.back() == '\n') run.output.pop_back();
  return run;
}

// The id the test game writes to run.sh.pid as it starts, which may be just after the answer;
// 0 when it never does.
long gamePidIn(const fs::path& folder) {
  for (int i = 0; i < 500; ++i) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); ++it) {
      if (it->path().filename() != "run.sh.pid") continue;
      long pid = 0;
      std::ifstream(it->path()) >> pid;
      if (pid > 0) return pid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

TEST(GamesCli, DetectionWithAndWithoutHome) {
  TempTree t;
  t.file("home/Projects/Duel/project.godot", "config/name=\"Duel\"\n");
  t.file("home/Projects/alpha/x.uproject", "{}");
  CliRun found = cli("HOME=" + quoted((t / "home").string()), "detect_games", "{}");
  EXPECT_EQ(found.exitCode, 0);
  EXPECT_EQ(found.output,
            R"([{"name":"Duel","engine":"Godot","path":"~/Projects/Duel"},{"name":"x","engine":"Unreal","path":"~/Projects/alpha"}])");

  std::string dropped = (t / "home/Projects/Duel").string();
  CliRun noHome = cli("env -u HOME", "detect_game_paths", R"({"paths":[")" + dropped + R"("]})");
  EXPECT_EQ(noHome.output, R"([{"name":"Duel","engine":"Godot","path":"~)" + dropped.substr(1) + R"("}])");

  CliRun bad = cli("", "detect_game_paths", R"({"paths":"/x"})");
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.output, "Command \"detect_game_paths\": argument \"paths\" must be a list of text.");
  EXPECT_EQ(cli("", "launch_game", R"({"role":"solo"})").output, "Command \"launch_game\": argument \"gameId\" is missing.");
  EXPECT_EQ(cli("", "publish_game", R"({"name":"x"})").output,
            "Command \"publish_game\": argument \"projectPath\" is missing.");
  EXPECT_EQ(cli("", "stop_game", R"({"gameId":"duel"})").output, "\"No tracked game was running\"");
}

TEST(GamesCli, PublishThenLaunchThroughTheCommandTable) {
  auto binary = testing::serverBinary();
  if (!binary) GTEST_SKIP() << "this build has no brisel-server";
  testing::BriselServer server(*binary);
  TempTree t;
  testing::writeZip(t / "home/Duel/build/duel-linux.zip",
                    {ZipItem::executable("run.sh", "#!/bin/sh\npwd > \"$0.ran\"\necho $$ > \"$0.pid\"\n"
                                                   "echo game output\nexec sleep 30\n")});
  std::string base = "HOME=" + quoted((t / "home").string()) + " BRISEL_SERVER_URL=" + quoted(server.base() + "/ ") +
                     " XDG_DATA_HOME=" + quoted((t / "data").string()) + " TMPDIR=" + quoted(t.folder("tmp").string());

  // The server wants a signed-in user: without a session the upload is refused and said so.
  CliRun refused = cli("env -u BRISEL_SESSION " + base, "publish_game", R"({"projectPath":"~/Duel","name":"Duel"})");
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_NE(refused.output.find("The server answered with HTTP status 401."), std::string::npos) << refused.output;

  // A build script signs in once and exports the session for every command after it.
  std::string session = server.createAccount("studio", t.folder("scratch"));
  ASSERT_EQ(session.size(), 64u) << server.log();
  std::string env = base + " BRISEL_SESSION=" + session;
  CliRun published = cli(env, "publish_game", R"({"projectPath":"~/Duel","name":"Duel"})");
  ASSERT_EQ(published.exitCode, 0) << published.output;
  auto answer = nlohmann::ordered_json::parse(published.output.substr(published.output.find('{')));
  EXPECT_EQ(answer.dump(), R"({"ok":true,"message":"Published Duel for 1 platform(s).","published":["linux-x86_64"]})");

  // Captured like out=$(brisel-cli invoke launch_game ...): the answer comes back while the game
  // still runs, and the game's own output is not in it.
  auto started = std::chrono::steady_clock::now();
  CliRun launched = cli(env, "launch_game", R"({"gameId":"duel","role":null,"hostIp":null})");
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(launched.exitCode, 0) << launched.output;
  EXPECT_NE(launched.output.find("\"Launching Duel (solo)\""), std::string::npos) << launched.output;
  EXPECT_EQ(launched.output.find("game output"), std::string::npos) << launched.output;
  EXPECT_LT(took, std::chrono::seconds(20));
  long gamePid = gamePidIn(t / "data/brisel/games/duel");
  ASSERT_GT(gamePid, 0);
  EXPECT_EQ(::kill(static_cast<pid_t>(gamePid), 0), 0) << "the game should still be running";
  ::kill(static_cast<pid_t>(gamePid), SIGKILL);
  bool ran = false;
  for (const auto& e : fs::recursive_directory_iterator(t / "data/brisel/games/duel"))
    ran = ran || e.path().filename() == "run.sh.ran";
  EXPECT_TRUE(ran);

  // A first launch in the shell's session reports its progress as events before the answer.
  std::string fresh = env + " XDG_DATA_HOME=" + quoted((t / "data2").string());
  std::string line = fresh + " sh -c " + quoted("echo '{\"gameId\":\"duel\"}' | sed 's/^/launch_game /' | " +
                                             std::string(BRISEL_CLI_PATH) + " session") + " 2>&1";
  CliRun inSession;
  FILE* pipe = ::popen(line.c_str(), "r");
  std::array<char, 4096> buffer;
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) inSession.output.append(buffer.data(), n);
  ::pclose(pipe);
  std::vector<std::string> phases;
  std::string sessionAnswer;
  std::istringstream lines(inSession.output);
  for (std::string l; std::getline(lines, l);) {
    auto j = nlohmann::json::parse(l, nullptr, false);
    if (j.is_discarded()) continue;
    if (j.value("event", "") == "game-progress") {
      auto payload = j["payload"].is_string() ? nlohmann::json::parse(j["payload"].get<std::string>()) : j["payload"];
      phases.push_back(payload.value("phase", ""));
    }
    if (j.contains("answer")) sessionAnswer = j["answer"].dump();
  }
  EXPECT_EQ(sessionAnswer, "\"Launching Duel (solo)\"") << inSession.output;
  ASSERT_GE(phases.size(), 2u) << inSession.output;
  EXPECT_EQ(phases.front(), "download");
  EXPECT_EQ(phases.back(), "unpack");
  long secondPid = gamePidIn(t / "data2/brisel/games/duel");
  ASSERT_GT(secondPid, 0);
  ::kill(static_cast<pid_t>(secondPid), SIGKILL);
}

}  // namespace
}  // namespace brisel::games
