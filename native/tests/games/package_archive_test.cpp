// Unpacking game packages on real zips: entries that would land outside the install folder are
// refused with nothing written; permission bits and links inside the package are kept.
#include "native/games/package_archive.hpp"
#include "native/tests/games/temp_tree.hpp"
#include "native/tests/games/test_zip.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace brisel::games {
namespace {

using testing::TempTree;
using testing::ZipItem;

std::vector<std::string> treeOf(const fs::path& root) {
  std::vector<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    out.push_back(it->path().lexically_relative(root).string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(PackagePlan, RefusesEveryWayOut) {
  struct Case {
    const char* what;
    std::vector<ZipItem> items;
  } cases[] = {
      {"parent", {ZipItem::file("ok.txt", "x"), ZipItem::file("../evil.txt", "x")}},
      {"parent inside", {ZipItem::file("a/../../evil.txt", "x")}},
      {"backslash parent", {ZipItem::file("a\\..\\..\\evil.txt", "x")}},
      {"absolute", {ZipItem::file("/tmp/evil.txt", "x")}},
      {"backslash absolute", {ZipItem::file("\\evil.txt", "x")}},
      {"drive", {ZipItem::file("C:/evil.txt", "x")}},
      {"drive relative", {ZipItem::file("c:evil.txt", "x")}},
      {"absolute link", {ZipItem::link("lib", "/etc")}},
      {"link out", {ZipItem::link("lib", "../../outside")}},
      {"link out from below", {ZipItem::folder("a/"), ZipItem::link("a/up", "../..")}},
      {"link out through a link", {ZipItem::link("here", "."), ZipItem::link("out", "here/..")}},
      {"written through a link", {ZipItem::link("sub", "."), ZipItem::file("sub/x.txt", "x")}},
  };
  for (const Case& c : cases) {
    TempTree t;
    testing::writeZip(t / "p.zip", c.items);
    PackagePlan plan = planPackage(t / "p.zip");
    EXPECT_FALSE(plan.ok()) << c.what;

    // Nothing at all is written, inside or outside.
    fs::path install = t.folder("games/g/1");
    UnpackResult r = unpackPackage(t / "p.zip", install);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.error, "Could not extract game package.") << c.what;
    EXPECT_EQ(treeOf(t.root()), (std::vector<std::string>{"games", "games/g", "games/g/1", "p.zip"})) << c.what;
  }
}

TEST(PackagePlan, AcceptsLinksThatStayInside) {
  TempTree t;
  testing::writeZip(t / "p.zip", {ZipItem::folder("lib/"), ZipItem::file("lib/libgame.so.1", "so"),
                                  ZipItem::link("lib/libgame.so", "libgame.so.1"), ZipItem::folder("bin/"),
                                  ZipItem::link("bin/lib", "../lib"), ZipItem::file("./a/./b.txt", "b")});
  PackagePlan plan = planPackage(t / "p.zip");
  ASSERT_TRUE(plan.ok()) << plan.problem;
  std::vector<std::string> paths;
  for (const PackageEntry& e : plan.entries) paths.push_back(e.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"lib", "lib/libgame.so.1", "lib/libgame.so", "bin", "bin/lib", "a/b.txt"}));
}

TEST(Unpack, KeepsPermissionBitsAndLinksAndReplacesLeftovers) {
  TempTree t;
  testing::writeZip(t / "p.zip", {ZipItem::executable("bin/game.x86_64", "#!/bin/sh\n"),
                                  ZipItem::file("data/level.txt", "level", 0640), ZipItem::file("setuid", "x", 04755),
                                  ZipItem::link("data/current", "level.txt"), ZipItem::folder("empty/")});
  fs::path install = t.folder("games/g/1");
  t.file("games/g/1/leftover.txt", "from a broken earlier install");

  UnpackResult r = unpackPackage(t / "p.zip", install);
  ASSERT_TRUE(r.ok) << r.detail;
  EXPECT_EQ(treeOf(install), (std::vector<std::string>{"bin", "bin/game.x86_64", "data", "data/current",
                                                       "data/level.txt", "empty", "setuid"}));
  auto perms = [&](const char* name) {
    struct stat st {};
    ::lstat((install / name).c_str(), &st);
    return st.st_mode & 07777;
  };
  EXPECT_EQ(perms("bin/game.x86_64"), 0755u);
  EXPECT_EQ(perms("data/level.txt"), 0640u);
  EXPECT_EQ(perms("setuid"), 0755u);  // never set-id
  EXPECT_EQ(fs::read_symlink(install / "data/current"), fs::path("level.txt"));
  // No staging folder is left beside the install.
  EXPECT_EQ(treeOf(t / "games/g").size(), treeOf(install).size() + 1);
}

TEST(Unpack, AnArchiveWithoutPermissionBitsGetsAnExecutableLaunchFile) {
  TempTree t;
  testing::writeZip(t / "p.zip", {ZipItem::withoutMode("Game/game.x86_64", "x"), ZipItem::withoutMode("Game/data.pck", "d")});
  fs::path install = t.folder("games/g/1");
  UnpackResult r = unpackPackage(t / "p.zip", install, "./Game\\game.x86_64");
  ASSERT_TRUE(r.ok) << r.detail;
  EXPECT_EQ(fs::status(install / "Game/game.x86_64").permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(fs::status(install / "Game/data.pck").permissions() & fs::perms::all, fs::perms(0644));
}

TEST(Unpack, AnArchiveThatIsNotAZipWritesNothing) {
  TempTree t;
  t.file("p.zip", "garbage");
  fs::path install = t.folder("games/g/1");
  UnpackResult r = unpackPackage(t / "p.zip", install);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Could not extract game package.");
  EXPECT_TRUE(fs::is_empty(install));
  EXPECT_EQ(treeOf(t / "games/g"), std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace brisel::games
