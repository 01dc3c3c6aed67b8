// Unpacking a game package on Windows hands the archive to the system's PowerShell with one
// exact command line, and only when every entry stays inside the install folder. Under Wine,
// tools/test-windows puts a recording stand-in in place of PowerShell (Wine's is a stub): the
// line is checked literally and the stand-in unpacks as Expand-Archive would.
#include "native/games/package_archive.hpp"
#include "native/tests/games/temp_tree.hpp"
#include "native/tests/games/test_zip.hpp"
#include "native/tests/support/portable.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace brisel::games {
namespace {

using testsupport::readFile;
using testsupport::utf8;

using testing::TempTree;
using testing::ZipItem;

class PowerShellUnpack : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* record = std::getenv("BRISEL_POWERSHELL_RECORD");
    if (!record || !*record) {
      if (testsupport::underWine())
        GTEST_SKIP() << "Wine gap: powershell.exe is a stub that runs nothing, and no recording stand-in is in "
                        "place (tools/test-windows installs one)";
      GTEST_FAIL() << "set BRISEL_POWERSHELL_RECORD to a file the PowerShell stand-in writes";
    }
    recordFile = fs::path(record);
    std::error_code ec;
    fs::remove(recordFile, ec);
  }
  fs::path recordFile;
};

TEST_F(PowerShellUnpack, ExpandArchiveGetsTheExactLineAndUnpacks) {
  TempTree t;
  fs::path archive = t / "it's a game.zip";
  testing::writeZip(archive, {ZipItem::folder("Game/"), ZipItem::withoutMode("Game/game.exe", "MZ"),
                              ZipItem::withoutMode("Game/data/level 1.pck", "level")});
  fs::path install = t.folder("games/duel/1.0");
  UnpackResult r = unpackPackage(archive, install, "Game/game.exe");
  ASSERT_TRUE(r.ok) << r.detail;

  std::string root = utf8(t.root());
  EXPECT_EQ(readFile(recordFile),
            "C:\\windows\\system32\\WindowsPowerShell\\v1.0\\powershell.exe -NoProfile -ExecutionPolicy Bypass -Command "
            "\"Expand-Archive -LiteralPath '" + root + "\\it''s a game.zip' -DestinationPath '" + root +
            "\\games\\duel\\1.0' -Force\"\n");
  EXPECT_EQ(readFile(install / "Game" / "game.exe"), "MZ");
  EXPECT_EQ(readFile(install / "Game" / "data" / "level 1.pck"), "level");
}

TEST_F(PowerShellUnpack, ARefusedArchiveNeverReachesPowerShell) {
  TempTree t;
  for (auto items : {std::vector<ZipItem>{ZipItem::file("../evil.txt", "x")},
                     std::vector<ZipItem>{ZipItem::file("C:/evil.txt", "x")},
                     std::vector<ZipItem>{ZipItem::file("a\\..\\..\\evil.txt", "x")}}) {
    testing::writeZip(t / "p.zip", items);
    fs::path install = t.folder("games/g/1");
    UnpackResult r = unpackPackage(t / "p.zip", install);
    EXPECT_FALSE(r.ok) << items[0].name;
    EXPECT_EQ(r.error, "Could not extract game package.") << items[0].name;
    EXPECT_TRUE(fs::is_empty(install)) << items[0].name;
  }
  t.file("garbage.zip", "not a zip");
  EXPECT_FALSE(unpackPackage(t / "garbage.zip", t.folder("games/g/2")).ok);
  EXPECT_FALSE(fs::exists(recordFile)) << readFile(recordFile);
}

}  // namespace
}  // namespace brisel::games
