// Project detection on real temporary trees: recognition rules, the scan's depth and skip rules,
// dropped paths, de-duplication, links that loop, and the order of the answer.
#include "native/games/detection.hpp"
#include "native/games/game_paths.hpp"
#include "native/tests/games/temp_tree.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>

namespace fs = std::filesystem;

namespace brisel::games {
namespace {

using testing::TempTree;

std::string describe(const std::vector<DetectedGame>& games) {
  std::string out;
  for (const DetectedGame& g : games) out += g.engine + ":" + g.name + "@" + g.path + "\n";
  return out;
}

void makeGodot(const TempTree& t, const std::string& dir, const std::string& name) {
  t.file(dir + "/project.godot", "[application]\nconfig/name=\"" + name + "\"\n");
}
void makeUnity(const TempTree& t, const std::string& dir) {
  t.file(dir + "/ProjectSettings/ProjectVersion.txt", "m_EditorVersion: 2022.3.1f1\n");
  t.folder(dir + "/Assets");
}
void makeUnreal(const TempTree& t, const std::string& dir, const std::string& stem) {
  t.file(dir + "/" + stem + ".uproject", "{}");
}

TEST(GodotName, ReadsTheFirstNonEmptyNameLine) {
  struct Case {
    const char* text;
    std::optional<std::string> name;
  } cases[] = {
      {"config/name=\"Space Duel\"\n", "Space Duel"},
      {"[application]\r\n  config/name=  \"  Quoted  \"  \r\n", "Quoted"},
      {"config/name = \"Blanks around equals\"\n", std::nullopt},
      {"config/name=\"\"\nconfig/name=\"Later\"\n", "Later"},
      {"config/name=   \nconfig/name=Bare\n", "Bare"},
      {"config/name=\"\"\"Many\"\"\"", "Many"},
      {"xconfig/name=\"No\"\n", std::nullopt},
      {"[other]\nconfig/name=\"Section ignored\"", "Section ignored"},
      {"config/name=\"Esc\\\"aped\"", "Esc\\\"aped"},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(godotProjectName(c.text), c.name) << c.text;
}

TEST(Recognise, DecidesEngineAndNameInOrder) {
  TempTree t;
  makeGodot(t, "both", "Godot Wins");
  makeUnity(t, "both");
  t.folder("assets-only/Assets");
  t.folder("settings-only/ProjectSettings");
  t.file("settings-only/ProjectVersion.txt");
  makeUnity(t, "My Unity");
  makeUnreal(t, "unreal", "Shooter");
  t.file("upper/Racer.UPROJECT");
  t.folder("unreal-folder/Odd.uproject");
  t.file("hidden-ext/.uproject");
  t.folder("godot-folder/project.godot");
  t.file("godot-blanks/project.godot", "config/name = \"x\"\n");
  t.file("godot-bad-utf8/project.godot", "config/name=\"\xff\xfe\"\n");
  t.file("real.godot", "config/name=\"Linked\"\n");
  t.folder("godot-link");
  fs::create_symlink(t / "real.godot", t / "godot-link/project.godot");

  struct Case {
    const char* folder;
    const char* engine;  // nullptr: not a project
    const char* name;
  } cases[] = {
      {"both", "Godot", "Godot Wins"},
      {"assets-only", nullptr, ""},
      {"settings-only", nullptr, ""},
      {"My Unity", "Unity", "My Unity"},
      {"unreal", "Unreal", "Shooter"},
      {"upper", "Unreal", "Racer"},
      {"unreal-folder", "Unreal", "Odd"},
      {"hidden-ext", nullptr, ""},
      {"godot-folder", nullptr, ""},
      {"godot-blanks", "Godot", "godot-blanks"},
      {"godot-bad-utf8", "Godot", "godot-bad-utf8"},
      {"godot-link", "Godot", "Linked"},
      {"missing", nullptr, ""},
  };
  for (const Case& c : cases) {
    auto found = recognise(t / c.folder);
    if (!c.engine) {
      EXPECT_FALSE(found) << c.folder;
      continue;
    }
    ASSERT_TRUE(found) << c.folder;
    EXPECT_EQ(found->engine, c.engine) << c.folder;
    EXPECT_EQ(found->name, c.name) << c.folder;
  }
}

TEST(Recognise, NamesThatAreNotUtf8AreReplaced) {
  TempTree t;
  makeUnity(t, "bad\xff" "name");
  auto found = recognise(t / "bad\xff" "name");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "bad\xEF\xBF\xBDname");
}

TEST(PathRules, DisplayExpandNameAndParent) {
  fs::path home = "/home/ana";
  EXPECT_EQ(displayPath("/home/ana/Projects/x", home), "~/Projects/x");
  EXPECT_EQ(displayPath("/home/ana", home), "~");
  EXPECT_EQ(displayPath("/home/ana2/x", home), "~2/x");  // a plain text prefix test
  EXPECT_EQ(displayPath("/home", home), "/home");
  EXPECT_EQ(displayPath("/Projects/x", "/"), "~Projects/x");
  EXPECT_EQ(displayPath("/home/ana/\xff", home), "~/\xEF\xBF\xBD");

  EXPECT_EQ(expandPath("~/Projects/x", home), fs::path("/home/ana/Projects/x"));
  EXPECT_EQ(expandPath("~", home), fs::path("~"));
  EXPECT_EQ(expandPath("~x/y", home), fs::path("~x/y"));
  EXPECT_EQ(expandPath("/abs/~/x", home), fs::path("/abs/~/x"));

  EXPECT_EQ(ownName("/a/b"), "b");
  EXPECT_EQ(ownName("/a/b/"), "b");
  EXPECT_EQ(ownName("/a/b/."), "b");
  EXPECT_EQ(ownName("/a/.."), "");
  EXPECT_EQ(ownName("/"), "");
  EXPECT_EQ(ownName(""), "");

  EXPECT_EQ(parentFolder("/a/b"), fs::path("/a"));
  EXPECT_EQ(parentFolder("/a/b/"), fs::path("/a"));
  EXPECT_EQ(parentFolder("/a"), fs::path("/"));
  EXPECT_EQ(parentFolder("/"), std::nullopt);
  EXPECT_EQ(parentFolder("a"), fs::path(""));
  EXPECT_EQ(parentFolder(""), std::nullopt);
}

class Detection : public ::testing::Test {
 protected:
  TempTree t;
  fs::path home = t.folder("home");
};

TEST_F(Detection, HomeScanFindsProjectsUnderTheEightRootsButNotBelowRootsOrSkippedFolders) {
  makeGodot(t, "home/Projects/alpha", "Alpha");
  makeUnity(t, "home/Projects/alpha/nested");  // below a project root
  makeUnity(t, "home/Documents/work/Beta");
  makeUnreal(t, "home/Unity/gamma", "Gamma");
  makeGodot(t, "home/Projects/build/hidden-by-build", "InBuild");
  makeGodot(t, "home/Projects/x/node_modules/dep", "InNodeModules");
  makeGodot(t, "home/Projects/.cache/dot", "InHidden");
  makeGodot(t, "home/Projects/Library/lib", "InLibrary");
  makeGodot(t, "home/Elsewhere/delta", "NotARoot");
  // Half a Unity layout is no project, so the search goes on below it.
  t.folder("home/Games/half/Assets");
  makeUnreal(t, "home/Games/half/inner", "Inner");
  // The skip names do not apply to a root itself, and are case-sensitive below it.
  makeGodot(t, "home/src/Build/cased", "CasedBuild");
  makeUnreal(t, "home/src", "SrcItself");

  auto found = detectGames(home);
  EXPECT_EQ(describe(found),
            "Godot:Alpha@~/Projects/alpha\n"
            "Unity:Beta@~/Documents/work/Beta\n"
            "Unreal:Gamma@~/Unity/gamma\n"
            "Unreal:Inner@~/Games/half/inner\n"
            "Unreal:SrcItself@~/src\n");
}

TEST_F(Detection, HomeScanDepthReachesFiveLevelsBelowARoot) {
  makeGodot(t, "home/Games/1/2/3/4/five", "Five");
  makeGodot(t, "home/Games/1/2/3/4/5/six", "Six");
  EXPECT_EQ(describe(detectGames(home)), "Godot:Five@~/Games/1/2/3/4/five\n");
}

TEST_F(Detection, DroppedFolderScansThreeLevelsDownAndFindsSkippedProjects) {
  makeGodot(t, "drop/a/b/one", "One");
  makeUnity(t, "drop/a/c/Two");
  makeGodot(t, "drop/a/b/c/four", "Four");  // four levels down
  makeGodot(t, "home/Projects/build/Built", "Built");

  std::string drop = (t / "drop").string();
  EXPECT_EQ(describe(detectGamePaths({drop}, home)),
            "Godot:One@" + drop + "/a/b/one\nUnity:Two@" + drop + "/a/c/Two\n");
  // Skipped below a root, but found when the folder itself is dropped ("~/" is expanded).
  EXPECT_EQ(describe(detectGamePaths({"~/Projects/build/Built"}, home)), "Godot:Built@~/Projects/build/Built\n");
}

TEST_F(Detection, DroppedPathWalksUpToItsProject) {
  makeUnreal(t, "home/dev/Shooter", "Shooter");
  t.file("home/dev/Shooter/Content/Maps/Level/map.umap", "x");
  t.file("home/dev/Deep/1/2/3/4/5/6/file.txt", "x");
  makeGodot(t, "home/dev/Deep", "TooFar");

  EXPECT_EQ(describe(detectGamePaths({"~/dev/Shooter/Content/Maps/Level/map.umap"}, home)),
            "Unreal:Shooter@~/dev/Shooter\n");
  // Seven folders up is beyond the walk, and the scan below the start folder finds nothing.
  EXPECT_EQ(describe(detectGamePaths({"~/dev/Deep/1/2/3/4/5/6/file.txt"}, home)), "");
  EXPECT_EQ(describe(detectGamePaths({"~/dev/Deep/1/2/3/4/5/file.txt"}, home)), "Godot:TooFar@~/dev/Deep\n");
}

TEST_F(Detection, OneCallReportsEachPathOnce) {
  makeGodot(t, "home/Projects/p", "P");
  t.file("home/Projects/p/scenes/main.tscn", "x");
  makeGodot(t, "home/Projects/q", "Q");
  auto found = detectGamePaths({"~/Projects/p", "~/Projects/p", "~/Projects/p/scenes/main.tscn", "~/Projects",
                                "~/does/not/exist", ""},
                               home);
  EXPECT_EQ(describe(found), "Godot:P@~/Projects/p\nGodot:Q@~/Projects/q\n");
  EXPECT_TRUE(detectGamePaths({}, home).empty());
}

TEST_F(Detection, LinksThatLoopEndAndLinkedProjectsAreFound) {
  makeGodot(t, "home/Projects/real/game", "Game");
  fs::create_symlink(t / "home/Projects", t / "home/Projects/real/up");
  fs::create_symlink(t / "home/Projects/real/loop-b", t / "home/Projects/real/loop-a");
  fs::create_symlink(t / "home/Projects/real/loop-a", t / "home/Projects/real/loop-b");
  for (int i = 0; i < 8; ++i)
    fs::create_symlink(t / "home/Projects/real", t / ("home/Projects/real/self" + std::to_string(i)));
  makeUnity(t, "outside/Linked");
  fs::create_symlink(t / "outside", t / "home/Desktop");

  auto found = detectGames(home);
  EXPECT_EQ(describe(found), "Godot:Game@~/Projects/real/game\nUnity:Linked@~/Desktop/Linked\n");
  EXPECT_EQ(describe(detectGamePaths({(t / "home/Projects").string()}, home)), "Godot:Game@~/Projects/real/game\n");
}

TEST_F(Detection, AtMostTwoHundredProjectsPerRoot) {
  for (int i = 0; i < 205; ++i) makeUnreal(t, "home/Projects/p" + std::to_string(i), "G" + std::to_string(i));
  makeUnreal(t, "home/Documents/extra", "Extra");
  auto found = detectGames(home);
  EXPECT_EQ(found.size(), 201u);
}

TEST(SortByName, IgnoresCaseAndKeepsDiscoveryOrderForTies) {
  std::vector<DetectedGame> games{{"beta", "Godot", "1"},  {"Alpha", "Unity", "2"}, {"alpha", "Godot", "3"},
                                  {"ALPHA", "Unreal", "4"}, {"Éclair", "Godot", "5"}, {"zeta", "Godot", "6"},
                                  {"", "Godot", "7"},       {"alp", "Godot", "8"},     {"İ", "Godot", "9"},
                                  {"i", "Godot", "10"}};
  sortByName(games);
  std::string order;
  for (const DetectedGame& g : games) order += g.path + " ";
  // "İ" lowers to "i" and a combining dot, so it follows the plain "i"; "é" sorts after "z".
  EXPECT_EQ(order, "7 8 2 3 4 1 10 9 6 5 ");
}

TEST(HomeFolder, UnsetHomeScansBelowTheRootFolder) {
  // With "/" as home every absolute path displays with "~" in place of its first "/".
  TempTree t;
  makeGodot(t, "p", "P");
  auto found = detectGamePaths({(t / "p").string()}, "/");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, "~" + (t / "p").string().substr(1));
}

}  // namespace
}  // namespace brisel::games
