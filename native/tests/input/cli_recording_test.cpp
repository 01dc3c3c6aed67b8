// brisel-cli with BRISEL_INPUT_RECORD=FILE: the records are appended to the file as JSON lines
// instead of being injected, one process after another.
#include "native/tests/input/program_run.hpp"
#include "native/tests/support/portable.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace brisel::input::testing {
namespace {

TEST(CliRecording, AppendsEveryRecordAsAJsonLine) {
  std::filesystem::path folder = testsupport::makeTempFolder("brisel-input-record");
  std::filesystem::path file = folder / "records.jsonl";
  std::vector<std::string> env = {"BRISEL_INPUT_RECORD=" + file.string()};

  ProgramRun first = cli("remote_control_input", R"({"event":{"kind":"down","x":0.5,"y":0.5,"button":2}})", env);
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, "\"remote input applied\"\n");
  ProgramRun second = cli("remote_control_input_batch",
                          R"({"events":[{"kind":"wheel","dy":100,"dx":-30},{"kind":"key","code":"KeyQ","state":"up"}]})", env);
  EXPECT_EQ(second.out, "\"remote input batch applied: 2\"\n");
  ProgramRun refused = cli("remote_control_input_batch", R"({"events":[{"kind":"key"},{"kind":"down","button":1.5}]})", env);
  EXPECT_EQ(refused.exitCode, 1);

  std::ifstream in(file);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(),
            "{\"type\":\"mouse\",\"dx\":32768,\"dy\":32768,\"mouseData\":0,\"dwFlags\":49153}\n"
            "{\"type\":\"mouse\",\"dx\":0,\"dy\":0,\"mouseData\":0,\"dwFlags\":8}\n"
            "{\"type\":\"mouse\",\"dx\":0,\"dy\":0,\"mouseData\":-200,\"dwFlags\":2048}\n"
            "{\"type\":\"mouse\",\"dx\":0,\"dy\":0,\"mouseData\":-60,\"dwFlags\":4096}\n"
            "{\"type\":\"keyboard\",\"wVk\":81,\"dwFlags\":2}\n");
  in.close();  // Windows removes no file that is still open
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brisel::input::testing
