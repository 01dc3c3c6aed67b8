// brisel-cli.exe against the real brisel-server (the Linux build, on loopback, started by
// tools/test-windows): a Windows release zip is published, then launched as host, which
// downloads, verifies, unpacks (PowerShell's part done by the stand-in, as Expand-Archive would)
// and starts the game with its arguments in its own folder.
#include "native/tests/games/temp_tree.hpp"
#include "native/tests/games/test_zip.hpp"
#include "native/tests/support/portable.hpp"
#include "native/tests/support/windows_program.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace brisel::games {
namespace {

using testsupport::readFile;
using testsupport::utf8;

using testing::TempTree;
using testing::ZipItem;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

TEST(WindowsEndToEnd, PublishThenLaunchAsHost) {
  std::string server = environment("BRISEL_TEST_SERVER_URL");
  std::string serverData = environment("BRISEL_TEST_SERVER_DATA");
  ASSERT_FALSE(server.empty() || serverData.empty())
      << "BRISEL_TEST_SERVER_URL and BRISEL_TEST_SERVER_DATA name the running brisel-server (tools/test-windows)";

  TempTree t;
  // The game is the argument recorder itself, inside a release zip named for Windows.
  std::string game = readFile(fs::path(BRISEL_ARGS_RECORDER_PATH));
  ASSERT_FALSE(game.empty());
  testing::writeZip(t / "Wine Duel/build/wine-duel-windows.zip",
                    {ZipItem::folder("Duel/"), ZipItem::withoutMode("Duel/game.exe", game),
                     ZipItem::withoutMode("Duel/data.pck", "level data")});
  fs::path local = t.folder("local");
  fs::path record = t / "record.txt";
  std::vector<std::string> env = {"BRISEL_SERVER_URL=" + server, "LOCALAPPDATA=" + utf8(local),
                                  "BRISEL_TEST_RECORD=" + utf8(record), "BRISEL_TEST_EXIT=0"};

  nlohmann::json publishArgs = {{"projectPath", utf8(t / "Wine Duel")}, {"name", "Wine Duel"}};
  testsupport::ProgramOutput published =
      testsupport::runWindowsProgram({BRISEL_CLI_PATH, "invoke", "publish_game", publishArgs.dump()}, env);
  ASSERT_EQ(published.exitCode, 0) << published.err;
  EXPECT_EQ(published.out,
            "{\"ok\":true,\"message\":\"Published Wine Duel for 1 platform(s).\",\"published\":[\"windows-x86_64\"]}\n");

  // The host's arguments come from the game's network settings on the server.
  std::ofstream(fs::path(serverData) / "games" / "wine-duel" / "network.json")
      << R"({"host_ip":"10.0.0.9","host_args":["--host","{host_ip}","--name","two words","{game_id}"]})";

  testsupport::ProgramOutput launched = testsupport::runWindowsProgram(
      {BRISEL_CLI_PATH, "invoke", "launch_game", R"({"gameId":"wine-duel","role":"Host","hostIp":"127.0.0.1"})"}, env);
  ASSERT_EQ(launched.exitCode, 0) << launched.err;
  EXPECT_EQ(launched.out, "\"Launching Wine Duel (host)\"\n");

  fs::path installs = local / "Brisel" / "games" / "wine-duel";
  ASSERT_TRUE(fs::is_directory(installs));
  fs::path version = fs::directory_iterator(installs)->path();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(readFile(record), "cwd=" + utf8(version / "Duel") + "\n"
                              "arg=--host\narg=127.0.0.1\narg=--name\narg=two words\narg=wine-duel\n");
  EXPECT_EQ(readFile(version / "Duel" / "data.pck"), "level data");
}

}  // namespace
}  // namespace brisel::games
