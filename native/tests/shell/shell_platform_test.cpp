// The shell's small platform pieces: the autostart entry, the single-instance folder, the
// opener's accepted targets and the big-stack thread.
#include "native/shell/gtk/autostart_entry.hpp"
#include "native/shell/gtk/instance_folder.hpp"
#include "native/shell/gtk/opener.hpp"
#include "native/shell/gtk/stack_thread.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brisel::shell {
namespace {

namespace fs = std::filesystem;

platform::EnvLookup envOf(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

struct TempDir {
  fs::path path;
  TempDir() {
    char pattern[] = "/tmp/brisel-shell-test-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path); }
};

TEST(AutostartEntry, LivesInTheConfigFolderUnderTheApplicationId) {
  EXPECT_EQ(autostartEntryPath(envOf({{"XDG_CONFIG_HOME", "/c"}, {"HOME", "/h"}})),
            "/c/autostart/dev.brisel.Brisel.desktop");
  EXPECT_EQ(autostartEntryPath(envOf({{"HOME", "/h"}})), "/h/.config/autostart/dev.brisel.Brisel.desktop");
  // A relative XDG_CONFIG_HOME is invalid and ignored.
  EXPECT_EQ(autostartEntryPath(envOf({{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/h"}})),
            "/h/.config/autostart/dev.brisel.Brisel.desktop");
}

TEST(AutostartEntry, QuotesTheProgramByTheDesktopEntryRules) {
  EXPECT_EQ(desktopExecQuote("/opt/brisel/bin/brisel"), "\"/opt/brisel/bin/brisel\"");
  EXPECT_EQ(desktopExecQuote("/opt/my apps/brisel"), "\"/opt/my apps/brisel\"");
  EXPECT_EQ(desktopExecQuote("/o/a\"b"), "\"/o/a\\\\\"b\"");
  EXPECT_EQ(desktopExecQuote("/o/$x`y"), "\"/o/\\\\$x\\\\`y\"");
  EXPECT_EQ(desktopExecQuote("/o/a\\b"), "\"/o/a\\\\\\\\b\"");
  EXPECT_EQ(desktopExecQuote("/o/100%"), "\"/o/100%%\"");
}

TEST(AutostartEntry, StartsTheProgramWithoutExtraArguments) {
  std::string text = autostartEntryText("/opt/brisel/brisel");
  EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(text.find("\nName=Brisel\n"), std::string::npos);
  EXPECT_NE(text.find("\nExec=\"/opt/brisel/brisel\"\n"), std::string::npos);
  EXPECT_TRUE(autostartEntryEnabled(text));
}

TEST(AutostartEntry, HiddenOrSwitchedOffEntriesDoNotCount) {
  EXPECT_FALSE(autostartEntryEnabled("[Desktop Entry]\nExec=x\nHidden=true\n"));
  EXPECT_FALSE(autostartEntryEnabled("[Desktop Entry]\r\nX-GNOME-Autostart-enabled=false\r\n"));
  EXPECT_TRUE(autostartEntryEnabled("[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n"));
}

TEST(InstanceFolder, PrefersTheRuntimeFolder) {
  TempDir runtime;
  InstanceFolder f = instanceFolder(envOf({{"XDG_RUNTIME_DIR", runtime.path.string()}}), 7);
  EXPECT_EQ(f.folder, runtime.path);
  EXPECT_TRUE(f.error.empty());
  // A runtime folder that does not exist is not used.
  TempDir tmp;
  f = instanceFolder(envOf({{"XDG_RUNTIME_DIR", (runtime.path / "gone").string()}}), getuid(), tmp.path);
  EXPECT_EQ(f.folder, tmp.path / ("dev.brisel.Brisel-" + std::to_string(getuid())));
}

TEST(InstanceFolder, FallsBackToAPrivateFolderInTmp) {
  TempDir tmp;
  InstanceFolder f = instanceFolder(envOf({{"XDG_RUNTIME_DIR", "relative"}}), getuid(), tmp.path);
  ASSERT_TRUE(f.error.empty()) << f.error;
  EXPECT_EQ(f.folder, tmp.path / ("dev.brisel.Brisel-" + std::to_string(getuid())));
  struct stat st {};
  ASSERT_EQ(stat(f.folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Asking again finds the same folder.
  EXPECT_EQ(instanceFolder(envOf({}), getuid(), tmp.path).folder, f.folder);
}

TEST(InstanceFolder, RefusesAFolderOthersCouldUse) {
  TempDir tmp;
  fs::path folder = tmp.path / ("dev.brisel.Brisel-" + std::to_string(getuid()));
  fs::create_directory(folder);
  chmod(folder.c_str(), 0777);
  EXPECT_NE(instanceFolder(envOf({}), getuid(), tmp.path).error, "");
  fs::remove(folder);
  fs::create_directory_symlink(tmp.path, folder);  // a planted link
  EXPECT_NE(instanceFolder(envOf({}), getuid(), tmp.path).error, "");
  fs::remove(folder);
  fs::create_directory(folder);
  chmod(folder.c_str(), 0700);
  EXPECT_NE(instanceFolder(envOf({}), getuid() + 1, tmp.path).error, "");  // someone else's
}

TEST(Opener, OpensWebMailAndPhoneAddressesAndFilesOnly) {
  for (const char* ok : {"https://example.org/a?b=c", "http://10.0.0.1:8766/x", "mailto:a@b.c", "tel:+4912345",
                         "HTTPS://EXAMPLE.ORG", "/home/u/file.zip", "file:///home/u/file.zip"})
    EXPECT_EQ(openerTarget(ok), std::string(ok)) << ok;
  for (const char* bad : {"", "-x", "--help", "javascript:alert(1)", "ftp://x/y", "brisel://app/index.html",
                          "relative/path", "http:no-slashes", "smb://host/share"})
    EXPECT_EQ(openerTarget(bad), std::nullopt) << bad;
}

TEST(StackThread, RunsTheWorkOnAThreadWithTheRequestedStack) {
  size_t seen = 0;
  bool ran = runOnThreadWithStack(kContextStackBytes, [&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &seen);
    pthread_attr_destroy(&attr);
  });
  EXPECT_TRUE(ran);
  EXPECT_GE(seen, kContextStackBytes);
}

TEST(StackThread, ReportsAThreadThatCannotBeCreated) {
  bool ran = false;
  // An impossible stack: the thread cannot start and the work never runs.
  EXPECT_FALSE(runOnThreadWithStack(static_cast<size_t>(1) << 62, [&] { ran = true; }));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace brisel::shell
