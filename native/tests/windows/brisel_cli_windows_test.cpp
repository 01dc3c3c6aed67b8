// brisel-cli.exe as a Windows build script runs it: exit codes and streams, arguments and
// answers in UTF-8 whatever the console's code page, and the home folder taken from the user
// profile because Windows sets no HOME.
#include "native/tests/support/portable.hpp"
#include "native/tests/support/windows_program.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace brisel {
namespace {

using testsupport::utf8;

using testsupport::ProgramOutput;

ProgramOutput cli(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  std::vector<std::string> argv{BRISEL_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::runWindowsProgram(argv, env);
}

TEST(BriselCliWindows, ExitCodesAndStreams) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* out;
    const char* err;
  } cases[] = {
      {{"invoke", "launch_game", R"({"role":"host"})"}, 1, "", "Command \"launch_game\": argument \"gameId\" is missing.\n"},
      {{"invoke", "voice_hangup"}, 1, "", "Unknown command \"voice_hangup\".\n"},
      {{"invoke", "pick_artifact_paths"}, 1, "", "pick_artifact_paths needs the app window; brisel-cli has none.\n"},
      {{"invoke", "stop_game", R"({"gameId":"nothing-runs"})"}, 0, "\"No tracked game was running\"\n", ""},
      {{}, 2, "", "usage: brisel-cli invoke NAME ['JSON-ARGS']\n       brisel-cli session\n       brisel-cli list\n"},
      {{"run", "detect_games"}, 2, "", "usage: brisel-cli invoke NAME ['JSON-ARGS']\n       brisel-cli session\n       brisel-cli list\n"},
  };
  for (const Case& c : cases) {
    ProgramOutput run = cli(c.args);
    std::string shown = c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(run.exitCode, c.exitCode) << shown;
    EXPECT_EQ(run.out, c.out) << shown;
    EXPECT_EQ(run.err, c.err) << shown;
  }
  ProgramOutput list = cli({"list"});
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_NE(list.out.find("\nremote_control_input_batch\n"), std::string::npos) << list.out;
}

// A dropped folder whose name is not ASCII: the argument reaches the command and the answer
// comes back as UTF-8.
TEST(BriselCliWindows, NonAsciiPathsSurviveTheCommandLine) {
  fs::path root = testsupport::makeTempFolder("brisel-cli-names");
  fs::path project = root / fs::path(u8"Z\u00f6e's \u00e9pique");
  fs::create_directories(project);
  std::ofstream(project / "project.godot") << "config/name=\"\xc3\x89pique\"\n";
  nlohmann::json args = {{"paths", {utf8(project)}}};
  ProgramOutput run = cli({"invoke", "detect_game_paths", args.dump()}, {"HOME=" + utf8(root)});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "[{\"name\":\"\xc3\x89pique\",\"engine\":\"Godot\",\"path\":\"~\\\\Z\xc3\xb6" "e's \xc3\xa9pique\"}]\n");
  fs::remove_all(root);
}

// Windows has no HOME: detect_games scans the folders of the user profile, and shows them
// with "~" in place of the profile.
TEST(BriselCliWindows, DetectGamesScansTheUserProfile) {
  const char* profileText = std::getenv("USERPROFILE");
  ASSERT_NE(profileText, nullptr);
  fs::path projects = fs::path(profileText) / "Projects";
  fs::create_directories(projects);
  fs::path folder = testsupport::makeTempFolder("brisel-home-test");
  fs::path project = projects / folder.filename();
  fs::rename(folder, project);
  std::ofstream(project / "project.godot") << "config/name=\"Home Duel\"\n";

  ProgramOutput run = cli({"invoke", "detect_games"}, {"HOME="});
  fs::remove_all(project);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  nlohmann::json found = nlohmann::json::parse(run.out);
  nlohmann::json expected = {{"name", "Home Duel"}, {"engine", "Godot"}, {"path", "~\\Projects\\" + utf8(folder.filename())}};
  EXPECT_NE(std::find(found.begin(), found.end(), expected), found.end()) << run.out;
}

}  // namespace
}  // namespace brisel
