// The per-user data folder and its one-time move from the legacy name, on real temporary folders.
#include "native/platform/app_folders.hpp"
#include "native/tests/support/portable.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace brisel::platform {
namespace {

class AppFolders : public ::testing::Test {
 protected:
  void SetUp() override { root = testsupport::makeTempFolder("brisel-folders"); }
  void TearDown() override { fs::remove_all(root); }

  EnvLookup envOf(std::map<std::string, std::string> vars) {
    return [vars](const char* name) -> std::optional<std::string> {
      auto it = vars.find(name);
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
  }
  void makeFolderWithFile(const fs::path& dir) {
    fs::create_directories(dir);
    std::ofstream(dir / "marker") << "kept";
  }

  fs::path root;
};

#ifndef _WIN32
TEST_F(AppFolders, HomeFallsBackToRootWhenUnset) {
  EXPECT_EQ(homeFolder(envOf({})), fs::path("/"));
  EXPECT_EQ(homeFolder(envOf({{"HOME", "/home/ana"}})), fs::path("/home/ana"));
  EXPECT_EQ(homeFolder(envOf({{"USERPROFILE", "/home/ana"}})), fs::path("/")) << "no other variable counts here";
}
#else
// Windows sets no HOME: the user profile answers, and a HOME that is set still wins.
TEST_F(AppFolders, HomeIsTheUserProfileWhenHomeIsUnset) {
  const char* profile = std::getenv("USERPROFILE");
  ASSERT_NE(profile, nullptr) << "Windows always sets USERPROFILE";
  fs::path home = homeFolder(envOf({}));
  EXPECT_TRUE(fs::equivalent(home, fs::path(profile))) << home.string() << " vs " << profile;
  EXPECT_TRUE(home.is_absolute());
  EXPECT_EQ(homeFolder(envOf({{"HOME", "D:\\ana"}})), fs::path("D:\\ana"));
  EXPECT_EQ(homeFolder(processEnv), home) << "the process's own environment has no HOME either";
}
#endif

TEST_F(AppFolders, LocalAppDataWinsAndNeverMovesALegacyFolder) {
  makeFolderWithFile(root / "xdg" / "mivo");
  std::ostringstream diag;
  fs::path got = appDataFolder(
      envOf({{"LOCALAPPDATA", (root / "local").string()}, {"XDG_DATA_HOME", (root / "xdg").string()}}), diag);
  EXPECT_EQ(got, root / "local" / "Brisel");
  EXPECT_TRUE(fs::exists(root / "xdg" / "mivo" / "marker"));
  EXPECT_FALSE(fs::exists(root / "xdg" / "brisel"));
  EXPECT_FALSE(fs::exists(got)) << "resolving never creates the folder";
  EXPECT_EQ(diag.str(), "");
}

TEST_F(AppFolders, LegacyFolderIsMovedOnceThenLeftAlone) {
  makeFolderWithFile(root / "mivo");
  auto env = envOf({{"XDG_DATA_HOME", root.string()}});
  std::ostringstream diag;
  EXPECT_EQ(appDataFolder(env, diag), root / "brisel");
  EXPECT_TRUE(fs::exists(root / "brisel" / "marker"));
  EXPECT_FALSE(fs::exists(root / "mivo"));

  // A legacy folder that reappears later is never looked at again.
  makeFolderWithFile(root / "mivo");
  EXPECT_EQ(appDataFolder(env, diag), root / "brisel");
  EXPECT_TRUE(fs::exists(root / "mivo" / "marker"));
  EXPECT_EQ(diag.str(), "");
}

TEST_F(AppFolders, BothFoldersPresentKeepsTheCurrentOne) {
  makeFolderWithFile(root / "brisel");
  makeFolderWithFile(root / "mivo");
  std::ostringstream diag;
  EXPECT_EQ(appDataFolder(envOf({{"XDG_DATA_HOME", root.string()}}), diag), root / "brisel");
  EXPECT_TRUE(fs::exists(root / "mivo" / "marker"));
}

TEST_F(AppFolders, AnyEntryAtTheNewPathCounts) {
  std::ofstream(root / "brisel") << "a file, not a folder";
  makeFolderWithFile(root / "mivo");
  std::ostringstream diag;
  EXPECT_EQ(appDataFolder(envOf({{"XDG_DATA_HOME", root.string()}}), diag), root / "brisel");
  EXPECT_TRUE(fs::exists(root / "mivo" / "marker"));
}

TEST_F(AppFolders, DataHomeDefaultsUnderHomeAndUnderRootWithoutHome) {
  std::ostringstream diag;
  EXPECT_EQ(appDataFolder(envOf({{"HOME", root.string()}}), diag), root / ".local" / "share" / "brisel");
#ifndef _WIN32
  EXPECT_EQ(appDataFolder(envOf({}), diag), fs::path("/.local/share/brisel"));
#endif
}

#ifdef _WIN32
// What the Windows build really uses: LOCALAPPDATA of the process, which Windows always sets.
TEST_F(AppFolders, WindowsAppDataIsUnderLocalAppData) {
  const char* local = std::getenv("LOCALAPPDATA");
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(appDataFolder(), fs::path(local) / "Brisel");
  EXPECT_EQ(gamesFolder(), fs::path(local) / "Brisel" / "games");
}
#endif

TEST_F(AppFolders, InvalidTextInTheEnvironmentCountsAsUnset) {
  EXPECT_FALSE(isValidUtf8(std::string("/home/\xff")));
  EXPECT_FALSE(isValidUtf8(std::string("\xc0\xaf")));  // overlong "/"
  EXPECT_TRUE(isValidUtf8("/home/zo\xc3\xab"));
#ifdef _WIN32
  // The environment is UTF-16 here: a lone surrogate is not text, other names come back as UTF-8.
  ASSERT_TRUE(SetEnvironmentVariableW(L"BRISEL_TEST_BAD", L"/x/\xD800"));
  EXPECT_EQ(processEnv("BRISEL_TEST_BAD"), std::nullopt);
  ASSERT_TRUE(SetEnvironmentVariableW(L"BRISEL_TEST_BAD", L"C:\\Users\\Zo\u00eb \u20ac"));
  EXPECT_EQ(processEnv("BRISEL_TEST_BAD"), std::optional<std::string>("C:\\Users\\Zo\xc3\xab \xe2\x82\xac"));
#else
  testsupport::setEnv("BRISEL_TEST_BAD", "/x/\xfe");
  EXPECT_EQ(processEnv("BRISEL_TEST_BAD"), std::nullopt);
#endif
  testsupport::unsetEnv("BRISEL_TEST_BAD");
}

#ifndef _WIN32
// A rename that really fails: in a private mount namespace the legacy folder is a mount point,
// which cannot be renamed (EBUSY). Runs in a child process; needs root.
TEST_F(AppFolders, FailedMoveIsReportedAndTheNewPathStillAnswered) {
  makeFolderWithFile(root / "mivo");
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(out[0]);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", (root / "mivo").c_str(), "tmpfs", 0, nullptr) != 0)
      _exit(77);
    std::ostringstream diag;
    fs::path got = appDataFolder(
        [&](const char* name) -> std::optional<std::string> {
          if (std::string(name) == "XDG_DATA_HOME") return root.string();
          return std::nullopt;
        },
        diag);
    std::string report = got.string() + "\n" + diag.str();
    if (write(out[1], report.data(), report.size()) < 0) _exit(3);
    umount((root / "mivo").c_str());
    _exit(0);
  }
  close(out[1]);
  std::string report;
  char buf[512];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) report.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "Needs root: a mount namespace of its own";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::string expectedLine = "[startup] could not migrate legacy app data from " + (root / "mivo").string() +
                             " to " + (root / "brisel").string() + ": ";
  EXPECT_EQ(report.substr(0, report.find('\n')), (root / "brisel").string());
  EXPECT_NE(report.find("\n" + expectedLine), std::string::npos) << report;
  EXPECT_EQ(report.back(), '\n');
  EXPECT_TRUE(fs::exists(root / "mivo" / "marker")) << "nothing lost";
  EXPECT_FALSE(fs::exists(root / "brisel"));
}
#endif

}  // namespace
}  // namespace brisel::platform
