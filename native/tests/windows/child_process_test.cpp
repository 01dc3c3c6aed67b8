// Starting processes on Windows: argument lists reach the program exactly as given, in the given
// working folder; batch files run through cmd with arguments it cannot misread, and refuse the
// rest; exit codes and start failures come back; a running child can be ended.
#include "native/platform/child_process.hpp"
#include "native/tests/support/portable.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace brisel::platform {
namespace {

using testsupport::readFile;
using testsupport::utf8;

// Waits for the child's record (written whole under one name) for up to 30 s.
std::string waitForRecord(const fs::path& record) {
  // A record is never empty; under Wine the renamed file can exist a moment before it opens.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string text;
  while ((text = readFile(record)).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return text;
}

class ChildStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testsupport::makeTempFolder("brisel-child");
    record = root / "record.txt";
    testsupport::setEnv("BRISEL_TEST_RECORD", utf8(record));
  }
  void TearDown() override {
    testsupport::unsetEnv("BRISEL_TEST_RECORD");
    testsupport::unsetEnv("BRISEL_TEST_EXIT");
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root, record;
};

const fs::path kRecorder = fs::path(BRISEL_ARGS_RECORDER_PATH);

TEST_F(ChildStartTest, ArgumentsAndWorkingFolderReachTheProgramExactly) {
  fs::path folder = root / fs::path(u8"work folder \u00eb");
  fs::create_directories(folder);
  const std::vector<std::string> args = {
      "plain", "two words", "", "quote\"inside", "trailing\\", "ends with space\\ ", "back\\\\\"quote",
      "tab\there", "z\xc3\xab \xe2\x82\xac", "%PATH%", "a&b|c>d", "^caret"};
  testsupport::setEnv("BRISEL_TEST_EXIT", "stay");
  ChildStart started = startChild(kRecorder, args, folder);
  ASSERT_TRUE(started.child) << started.error;
  std::string expected = "cwd=" + utf8(folder) + "\n";
  for (const std::string& a : args) expected += "arg=" + a + "\n";
  EXPECT_EQ(waitForRecord(record), expected);
  EXPECT_GT(started.child->pid(), 0);

  // Ending it: the process is gone afterwards.
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                               static_cast<DWORD>(started.child->pid()));
  ASSERT_NE(process, nullptr);
  started.child->terminateAndWait();
  EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0);
  CloseHandle(process);
}

TEST_F(ChildStartTest, MissingProgramIsAStartFailure) {
  ChildStart started = startChild(root / "missing.exe", {"x"}, root);
  EXPECT_FALSE(started.child);
  EXPECT_FALSE(started.error.empty());
}

TEST_F(ChildStartTest, BatchFileRunsThroughCmdWithItsArguments) {
  fs::path folder = root / "game folder";
  fs::create_directories(folder);
  fs::path script = folder / "start game.bat";
  std::ofstream(script, std::ios::binary) << "@echo off\r\n"
                                             "> \"%BRISEL_TEST_RECORD%.partial\" echo cwd=%CD%\r\n"
                                             ">> \"%BRISEL_TEST_RECORD%.partial\" echo first=%~1\r\n"
                                             ">> \"%BRISEL_TEST_RECORD%.partial\" echo second=%~2\r\n"
                                             ">> \"%BRISEL_TEST_RECORD%.partial\" echo third=%~3\r\n"
                                             "move /Y \"%BRISEL_TEST_RECORD%.partial\" \"%BRISEL_TEST_RECORD%\" > NUL\r\n";
  ChildStart started = startChild(script, {"--host", "two words", "127.0.0.1:7777"}, folder);
  ASSERT_TRUE(started.child) << started.error;
  EXPECT_EQ(waitForRecord(record), "cwd=" + utf8(folder) + "\r\n" +
                                       "first=--host\r\n"
                                       "second=two words\r\n"
                                       "third=127.0.0.1:7777\r\n");
  started.child->terminateAndWait();
}

TEST_F(ChildStartTest, BatchFileRefusesArgumentsCmdWouldReinterpret) {
  fs::path script = root / "game.cmd";
  std::ofstream(script, std::ios::binary) << "@echo off\r\necho ran> \"%BRISEL_TEST_RECORD%\"\r\n";
  for (std::string bad : {"a&calc", "a|b", "a>b", "a<b", "50%", "!x!", "^", "(x)", "say \"hi\"", "line\nbreak"}) {
    ChildStart started = startChild(script, {"ok", bad}, root);
    EXPECT_FALSE(started.child) << bad;
    EXPECT_EQ(started.error, "The game's arguments cannot be passed safely to a batch file.") << bad;
  }
  EXPECT_FALSE(fs::exists(record)) << "the script never ran";
}

TEST_F(ChildStartTest, RunAndWaitAnswersTheExitCode) {
  for (auto [exit, expected] : {std::pair{"0", 0}, std::pair{"3", 3}, std::pair{"259", 259}}) {
    testsupport::setEnv("BRISEL_TEST_EXIT", exit);
    RunResult run = runAndWait(utf8(kRecorder), {"one", "two words"});
    EXPECT_TRUE(run.started) << run.error;
    EXPECT_EQ(run.exitCode, expected) << exit;
  }
  EXPECT_EQ(readFile(record).substr(readFile(record).find("arg=")), "arg=one\narg=two words\n");

  RunResult missing = runAndWait(utf8(root / "missing.exe"), {});
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(missing.error.empty());
}

}  // namespace
}  // namespace brisel::platform
