// open_auto_fix: which settings page each kind opens, and starting the desktop's settings program.
#include "native/platform/settings_shortcut.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace brisel::platform {
namespace {

TEST(SettingsShortcut, KindSelectsTheSettingsPageExactly) {
  const std::pair<const char*, const char*> cases[] = {
      {"mic", "ms-settings:privacy-microphone"},
      {"sound", "ms-settings:sound"},
      {"screen", "ms-settings:privacy-graphicscaptureprogrammatic"},
      {"network", "ms-settings:network"},
      {"Mic", "ms-settings:"},
      {"", "ms-settings:"},
      {" mic", "ms-settings:"},
      {"camera", "ms-settings:"},
  };
  for (auto [kind, page] : cases) EXPECT_EQ(windowsSettingsPage(kind), page) << kind;
}

#ifdef _WIN32
TEST(SettingsShortcut, WindowsStartsTheSettingsAddressThroughCmd) {
  using Line = std::vector<std::string>;
  EXPECT_EQ(settingsCommandLine("mic"), (Line{"cmd", "/C", "start", "", "ms-settings:privacy-microphone"}));
  EXPECT_EQ(settingsCommandLine("network"), (Line{"cmd", "/C", "start", "", "ms-settings:network"}));
  EXPECT_EQ(settingsCommandLine("Mic"), (Line{"cmd", "/C", "start", "", "ms-settings:"}));
}
#else
TEST(SettingsShortcut, LinuxPanelsFollowTheSameKinds) {
  using Line = std::vector<std::string>;
  EXPECT_EQ(settingsCommandLine("mic"), (Line{"gnome-control-center", "privacy"}));
  EXPECT_EQ(settingsCommandLine("screen"), (Line{"gnome-control-center", "privacy"}));
  EXPECT_EQ(settingsCommandLine("sound"), (Line{"gnome-control-center", "sound"}));
  EXPECT_EQ(settingsCommandLine("network"), (Line{"gnome-control-center", "network"}));
  EXPECT_EQ(settingsCommandLine("Mic"), (Line{"gnome-control-center"}));
}

#endif

#ifndef _WIN32
class SettingsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/brisel-settings-XXXXXX";
    dir = fs::path(mkdtemp(tmpl));
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    setenv("PATH", oldPath.c_str(), 1);
    fs::remove_all(dir);
  }
  // A stand-in settings program that records its arguments.
  void installRecorder() {
    fs::path program = dir / "gnome-control-center";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s|' \"$@\" > " << (dir / "args").string() << ".tmp\n/bin/mv "
                           << (dir / "args").string() << ".tmp " << (dir / "args").string() << "\n";
    fs::permissions(program, fs::perms::owner_all);
    setenv("PATH", dir.c_str(), 1);
  }
  std::string recordedArgs() {
    for (int i = 0; i < 200 && !fs::exists(dir / "args"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(dir / "args");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir;
  std::string oldPath;
};

TEST_F(SettingsProgram, StartsTheSettingsProgramWithThePanel) {
  installRecorder();
  OpenResult r = openSettingsPage("mic");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text, "Opened system settings.");
  EXPECT_EQ(recordedArgs(), "privacy|");
}

TEST_F(SettingsProgram, MissingSettingsProgramIsAClearFailure) {
  setenv("PATH", dir.c_str(), 1);
  OpenResult r = openSettingsPage("sound");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, "No system settings program was found (gnome-control-center is not installed).");
}
#endif

}  // namespace
}  // namespace brisel::platform
