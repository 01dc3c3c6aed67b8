// The Linux hand-over for real: a copy of the stand-in app (update_standin.cpp, built as the
// running 2.8.9 and as the published 2.9.0) installs from the loopback channel, exits, and the sh
// script swaps the executable in place and starts the new version.
#include "native/net/sha256.hpp"
#include "native/tests/update/update_channel.hpp"
#include "native/update/handover_scripts.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

extern char** environ;

namespace brisel::update {
namespace {

using testing::TrustedAuthority;
using testing::UpdateChannel;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One run of the installed copy: what it says (and what the versions it hands over to say) read
// line by line from the file it appends to, against a deadline.
class InstalledApp {
 public:
  InstalledApp(const fs::path& program, const std::vector<std::string>& env, const fs::path& said) : said_(said) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> environment(env);
    environment.push_back("BRISEL_STANDIN_OUTPUT=" + said.string());
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    std::string flag = "--install";
    char* argv[] = {path.data(), flag.data(), nullptr};
    int spawned = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("spawn");
  }
  ~InstalledApp() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (long pid : laterPids_) kill(static_cast<pid_t>(pid), SIGTERM);
  }

  // The next line the run said, or "" when none came within `limit`.
  std::string nextLine(std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
      std::string text = testsupport::readFile(said_);
      if (auto end = text.find('\n', read_); end != std::string::npos) {
        std::string line = text.substr(read_, end - read_);
        read_ = end + 1;
        return line;
      }
      if (Clock::now() >= deadline) return "";
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // The exit code of the first process, once it has ended (-1 when it did not end in time).
  int exitCode(std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  // A later process of this run (started by the hand-over), ended with the run.
  // Only a real process id: kill(0, …) would signal the whole process group, the test runner's too.
  void adopt(long pid) {
    if (pid > 0) laterPids_.push_back(pid);
  }

 private:
  pid_t pid_ = -1;
  fs::path said_;
  std::size_t read_ = 0;
  std::vector<long> laterPids_;
};

// "standin V pid=N previous=P" -> N (0 when the line is not one).
long standinPid(const std::string& line) {
  std::smatch m;
  static const std::regex form(R"(standin \S+ pid=(\d+) previous=\S+)");
  return std::regex_match(line, m, form) ? std::stol(m[1]) : 0;
}
std::string withoutPid(const std::string& line) { return std::regex_replace(line, std::regex(R"(pid=\d+ )"), ""); }

bool eventually(const std::function<bool()>& condition) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

class LinuxHandOverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { channel_ = new UpdateChannel(); }
  static void TearDownTestSuite() {
    delete channel_;
    channel_ = nullptr;
  }
  void SetUp() override {
    trust_.emplace(channel_->authority());
    folder_ = testsupport::makeTempFolder("brisel-update-handover");
    fs::create_directories(folder_ / "Brisel app");
    app_ = folder_ / "Brisel app" / "brisel-standin";
    fs::copy_file(BRISEL_STANDIN_OLD, app_);
    oldBytes_ = testsupport::readFile(app_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
    trust_.reset();
  }
  void publishPackage(const std::string& bytes, const std::string& kind = "") {
    channel_->publish("builds/brisel-2.9.0", bytes);
    std::string entry = R"({"url":"/builds/brisel-2.9.0","sha256":")" + net::sha256Hex(bytes) + R"(","size":)" +
                        std::to_string(bytes.size()) + (kind.empty() ? "" : R"(,"kind":")" + kind + "\"") + "}";
    channel_->publish("brisel-manifest.json", R"({"version":"2.9.0","packages":{"linux-x86_64":)" + entry + "}}");
  }
  std::unique_ptr<InstalledApp> start() {
    return std::make_unique<InstalledApp>(
        app_,
        std::vector<std::string>{"BRISEL_UPDATE_CHANNEL=" + channel_->base(),
                                 "BRISEL_CA_BUNDLE=" + channel_->authority().string(),
                                 "BRISEL_UPDATE_WORK_FOLDER=" + (folder_ / "work").string()},
        folder_ / "said.txt");
  }

  static UpdateChannel* channel_;
  std::optional<TrustedAuthority> trust_;
  fs::path folder_;
  fs::path app_;
  std::string oldBytes_;
};

UpdateChannel* LinuxHandOverTest::channel_ = nullptr;

TEST_F(LinuxHandOverTest, TheNewVersionReplacesTheExitedOneAndIsStarted) {
  const std::string newBytes = testsupport::readFile(BRISEL_STANDIN_NEW);
  publishPackage(newBytes);
  auto run = start();
  EXPECT_EQ(withoutPid(run->nextLine()), "standin 2.8.9 previous=absent");
  EXPECT_EQ(run->nextLine(), "answer: Updating Brisel to 2.9.0. The app will restart.");
  EXPECT_EQ(run->exitCode(), 0);
  const std::string started = run->nextLine();
  run->adopt(standinPid(started));
  // The new version saw the previous executable still kept beside it when it started...
  EXPECT_EQ(withoutPid(started), "standin 2.9.0 previous=present");
  // ...which goes once the new one has stayed up.
  EXPECT_TRUE(eventually([&] { return !fs::exists(app_.string() + ".previous"); }));
  EXPECT_TRUE(testsupport::readFile(app_) == newBytes);
  EXPECT_FALSE(fs::exists(app_.string() + ".incoming"));
  EXPECT_EQ(kill(static_cast<pid_t>(standinPid(started)), 0), 0);  // still running
  EXPECT_FALSE(fs::exists(folder_ / "work" / "update-brisel.log"));
}

TEST_F(LinuxHandOverTest, AFailingCopyLeavesTheOldVersionInPlaceAndRunning) {
  publishPackage(testsupport::readFile(BRISEL_STANDIN_NEW));
  // A folder where the new file would be written beside the app: the copy cannot happen.
  fs::create_directories(app_.string() + ".incoming/occupied");
  auto run = start();
  EXPECT_EQ(withoutPid(run->nextLine()), "standin 2.8.9 previous=absent");
  EXPECT_EQ(run->nextLine(), "answer: Updating Brisel to 2.9.0. The app will restart.");
  EXPECT_EQ(run->exitCode(), 0);
  const std::string restarted = run->nextLine();
  run->adopt(standinPid(restarted));
  EXPECT_EQ(withoutPid(restarted), "standin 2.8.9 previous=absent");
  EXPECT_TRUE(testsupport::readFile(app_) == oldBytes_);
  EXPECT_TRUE(eventually([&] { return fs::exists(folder_ / "work" / "update-brisel.log"); }));
  EXPECT_EQ(testsupport::readFile(folder_ / "work" / "update-brisel.log"),
            "Brisel update failed: the new version could not be copied to " + app_.string() +
                ".incoming; the previous version was started again.\n");
}

TEST_F(LinuxHandOverTest, ANewVersionThatDoesNotStartIsRolledBack) {
  publishPackage("#!/bin/sh\nexit 7\n");
  auto run = start();
  EXPECT_EQ(withoutPid(run->nextLine()), "standin 2.8.9 previous=absent");
  EXPECT_EQ(run->nextLine(), "answer: Updating Brisel to 2.9.0. The app will restart.");
  EXPECT_EQ(run->exitCode(), 0);
  const std::string restarted = run->nextLine();
  run->adopt(standinPid(restarted));
  EXPECT_EQ(withoutPid(restarted), "standin 2.8.9 previous=absent");
  EXPECT_TRUE(testsupport::readFile(app_) == oldBytes_);
  EXPECT_EQ(testsupport::readFile(folder_ / "work" / "update-brisel.log"),
            "Brisel update failed: the new version did not start; the previous version was put back and started again.\n");
}

TEST_F(LinuxHandOverTest, AnInstallerRunsWithTheInstallerArgumentsOnceTheAppHasExited) {
  struct Case {
    int code;
    const char* log;
  };
  const Case cases[] = {{3010, ""}, {5, "Brisel update failed: the installer ended with code 5.\n"}};
  for (const Case& c : cases) {
    const fs::path record = folder_ / "installer-ran";
    fs::remove(record);
    fs::remove(folder_ / "work" / "update-brisel.log");
    publishPackage("#!/bin/sh\necho \"$*\" > '" + record.string() + "'\nexit " + std::to_string(c.code) + "\n",
                   "Installer");
    auto run = start();
    EXPECT_EQ(withoutPid(run->nextLine()), "standin 2.8.9 previous=absent");
    EXPECT_EQ(run->nextLine(), "answer: Updating Brisel to 2.9.0. Brisel will close and reopen automatically.");
    EXPECT_EQ(run->exitCode(), 0);
    ASSERT_TRUE(eventually([&] { return fs::exists(record) && fs::file_size(record) > 0; }));
    EXPECT_EQ(testsupport::readFile(record), "/S /UPDATE /NS /R\n");
    EXPECT_TRUE(fs::exists(folder_ / "work" / "brisel-update-installer.exe"));
    if (*c.log) {
      EXPECT_TRUE(eventually([&] { return fs::exists(folder_ / "work" / "update-brisel.log"); }));
      EXPECT_EQ(testsupport::readFile(folder_ / "work" / "update-brisel.log"), c.log);
    }
    EXPECT_TRUE(testsupport::readFile(app_) == oldBytes_);
  }
}

// The swap script on its own, with a process of the test's as the running version: the copy and
// the backup are made while it runs, but nothing is replaced or started until it has gone -- and
// an exited process that nobody has reaped yet counts as gone.
TEST(LinuxSwapScript, ReplacesNothingBeforeTheRunningVersionHasExited) {
  const fs::path folder = testsupport::makeTempFolder("brisel-update-swap");
  const fs::path target = folder / "app", staged = folder / "download.bin", said = folder / "said.txt";
  const std::string oldProgram = "#!/bin/sh\nexit 0\n";
  const std::string newProgram = "#!/bin/sh\necho \"new $$\" >>'" + said.string() + "'\nexec sleep 30\n";
  std::ofstream(target, std::ios::binary) << oldProgram;
  std::ofstream(staged, std::ios::binary) << newProgram;
  fs::permissions(target, fs::perms::owner_all);

  auto spawn = [](std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) throw std::runtime_error("spawn");
    return pid;
  };
  const pid_t running = spawn({"/bin/sleep", "30"});
  std::ofstream(folder / "swap.sh") << linuxSwapScript(running, staged.string(), target.string(), {},
                                                        (folder / "swap.log").string());
  const pid_t script = spawn({"/bin/sh", (folder / "swap.sh").string()});

  ASSERT_TRUE(eventually([&] { return fs::exists(target.string() + ".previous"); }));
  EXPECT_TRUE(testsupport::readFile(target.string() + ".incoming") == newProgram);
  EXPECT_TRUE(testsupport::readFile(target) == oldProgram);
  EXPECT_EQ(testsupport::readFile(said), "");

  kill(running, SIGKILL);  // a zombie now: not reaped before the new version has started
  ASSERT_TRUE(eventually([&] { return !testsupport::readFile(said).empty(); }));
  const std::string started = testsupport::readFile(said);
  EXPECT_TRUE(testsupport::readFile(target) == newProgram);
  EXPECT_FALSE(fs::exists(target.string() + ".incoming"));
  EXPECT_FALSE(fs::exists(folder / "swap.log"));

  waitpid(running, nullptr, 0);
  kill(script, SIGKILL);
  waitpid(script, nullptr, 0);
  if (long pid = std::atol(started.c_str() + 4); pid > 0) kill(static_cast<pid_t>(pid), SIGKILL);
  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace brisel::update
