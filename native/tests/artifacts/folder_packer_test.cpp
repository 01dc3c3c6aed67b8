// Packing folders: archives read back by Info-ZIP, Python's zipfile and bsdtar; entry names,
// order, times, modes and compression; links, empty folders, the 4 GiB limit and files that fail.
#include "native/artifacts/folder_packer.hpp"
#include "native/tests/artifacts/archive_tools.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>

namespace fs = std::filesystem;

namespace brisel::artifacts {
namespace {

using testing::lines;
using testing::quoted;
using testing::CommandRun;
using testing::run;
using testing::TempTree;

// Every entry as Python's zipfile sees it: name, time, Unix mode, method, then its verdict on the
// whole archive's checksums ("None" when all are right).
constexpr const char* kZipfileDump =
    "import sys, zipfile\n"
    "z = zipfile.ZipFile(sys.argv[1])\n"
    "for i in z.infolist():\n"
    "    print(i.filename, '%04d-%02d-%02d %02d:%02d:%02d' % i.date_time, oct(i.external_attr >> 16), i.compress_type,"
    " i.file_size)\n"
    "print(z.testzip())\n";

std::string randomBytes(std::size_t size) {
  std::mt19937 random(7);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

// Folder entries end with "/": find's own depth-first walk in the order the folder lists them,
// links neither listed nor followed. This is the order the archive must have.
std::vector<std::string> listingOrder(const fs::path& folder) {
  CommandRun found = run("cd " + quoted(folder) + " && find . -mindepth 1 ! -type l -printf '%P%y\\n'");
  std::vector<std::string> names;
  for (std::string line : lines(found.output)) {
    char type = line.back();
    line.pop_back();
    names.push_back(type == 'd' ? line + "/" : line);
  }
  return names;
}

class FolderPacking : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"unzip", "python3", "bsdtar", "find"})
      if (!testing::haveProgram(program)) GTEST_SKIP() << program << " is not installed here";
  }
  TempTree t;
  fs::path archive = t / "out.zip";
};

TEST_F(FolderPacking, EntriesReadBackByThreeArchivers) {
  std::string notes;
  for (int i = 0; i < 200; ++i) notes += "line " + std::to_string(i) + " of the notes\n";
  t.file("game/notes.txt", notes);
  t.file("game/noise.bin", randomBytes(100000));
  t.file("game/sub/deeper/c.txt", "c");
  t.file("game/sub/empty.txt", "");
  t.file("game/sub/Ünïcode name.txt", "u");
  t.folder("game/empty");
  fs::create_directory_symlink(t / "game/sub", t / "game/link-folder");
  fs::create_symlink(t / "game/notes.txt", t / "game/link-file");
  fs::create_symlink("/nowhere/at/all", t / "game/dangling");
  fs::create_directory_symlink(t.folder("outside"), t / "game/sub/out-link");
  t.file("outside/secret.txt", "not packed");

  ASSERT_EQ(packFolder(t / "game", archive), "");

  const std::map<std::string, std::string> expected{
      {"notes.txt", "notes.txt 1980-01-01 00:00:00 0o100644 8 4290"},
      {"noise.bin", "noise.bin 1980-01-01 00:00:00 0o100644 8 100000"},
      {"sub/", "sub/ 1980-01-01 00:00:00 0o40644 0 0"},
      {"sub/deeper/", "sub/deeper/ 1980-01-01 00:00:00 0o40644 0 0"},
      {"sub/deeper/c.txt", "sub/deeper/c.txt 1980-01-01 00:00:00 0o100644 8 1"},
      {"sub/empty.txt", "sub/empty.txt 1980-01-01 00:00:00 0o100644 8 0"},
      {"sub/Ünïcode name.txt", "sub/Ünïcode name.txt 1980-01-01 00:00:00 0o100644 8 1"},
      {"empty/", "empty/ 1980-01-01 00:00:00 0o40644 0 0"},
  };
  std::vector<std::string> order = listingOrder(t / "game");
  ASSERT_EQ(order.size(), expected.size());

  CommandRun python = run("python3 -c " + quoted(kZipfileDump) + " " + quoted(archive));
  ASSERT_EQ(python.exitCode, 0) << python.output;
  std::vector<std::string> wanted;
  for (const std::string& name : order) wanted.push_back(expected.at(name));
  wanted.push_back("None");
  EXPECT_EQ(lines(python.output), wanted);

  CommandRun unzip = run("unzip -t " + quoted(archive));
  EXPECT_EQ(unzip.exitCode, 0) << unzip.output;
  EXPECT_NE(unzip.output.find("No errors detected in compressed data"), std::string::npos) << unzip.output;

  CommandRun bsdtar = run("bsdtar -tf " + quoted(archive));
  EXPECT_EQ(bsdtar.exitCode, 0) << bsdtar.output;
  EXPECT_EQ(lines(bsdtar.output), order);
  CommandRun content = run("bsdtar -xOf " + quoted(archive) + " notes.txt | cmp - " + quoted(t / "game/notes.txt"));
  EXPECT_EQ(content.exitCode, 0) << content.output;
  CommandRun noise = run("unzip -p " + quoted(archive) + " noise.bin | cmp - " + quoted(t / "game/noise.bin"));
  EXPECT_EQ(noise.exitCode, 0) << noise.output;
}

TEST_F(FolderPacking, EmptyFolderGivesAnArchiveWithoutEntries) {
  t.folder("nothing");
  ASSERT_EQ(packFolder(t / "nothing", archive), "");
  EXPECT_EQ(fs::file_size(archive), 22u);  // the end record alone
  CommandRun python = run("python3 -c " + quoted(kZipfileDump) + " " + quoted(archive));
  EXPECT_EQ(python.exitCode, 0) << python.output;
  EXPECT_EQ(python.output, "None\n");
  CommandRun bsdtar = run("bsdtar -tf " + quoted(archive));
  EXPECT_EQ(bsdtar.exitCode, 0) << bsdtar.output;
  EXPECT_EQ(bsdtar.output, "");
}

TEST_F(FolderPacking, ReplacesAnOldFileOfTheSameName) {
  t.file("old.zip", "not an archive at all");
  t.file("small/a.txt", "a");
  ASSERT_EQ(packFolder(t / "small", t / "old.zip"), "");
  CommandRun bsdtar = run("bsdtar -tf " + quoted(t / "old.zip"));
  EXPECT_EQ(bsdtar.output, "a.txt\n");
}

TEST_F(FolderPacking, FileOfFourGiBFailsWithoutBeingRead) {
  t.file("big/small.txt", "s");
  fs::path huge = t.file("big/huge.bin");
  fs::resize_file(huge, 4ull << 30);  // sparse: no disk space is used
  EXPECT_EQ(packFolder(t / "big", archive), "Large file option has not been set");
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_EQ(t.names(), (std::vector<std::string>{"big"}));  // no temporary file left beside it
}

TEST_F(FolderPacking, FileThatVanishesMidPackFailsAndLeavesNothing) {
  t.file("v/keep.txt", "k");
  t.file("v/gone.txt", "g");
  std::string error = packFolder(t / "v", archive, [&] { fs::remove(t / "v/gone.txt"); });
  EXPECT_NE(error, "");
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_EQ(t.names(), (std::vector<std::string>{"v"}));
}

TEST_F(FolderPacking, MissingFolderAndUnwritableArchiveFail) {
  std::string missing = packFolder(t / "not-there", archive);
  EXPECT_EQ(missing, (t / "not-there").string() + ": No such file or directory");
  t.file("f/a.txt", "a");
  std::string unwritable = packFolder(t / "f", t / "no-such-folder/out.zip");
  EXPECT_NE(unwritable, "");
  EXPECT_FALSE(fs::exists(t / "no-such-folder"));
}

// Packs as an ordinary user even when the tests run as root (root reads whatever the permission
// bits say): a child process drops to "nobody" first and reports the packer's answer.
std::string packFolderAsUser(const fs::path& folder, const fs::path& archive) {
  if (::geteuid() != 0) return packFolder(folder, archive);
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "test: no pipe";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::string answer = ::setgid(65534) == 0 && ::setuid(65534) == 0 ? packFolder(folder, archive) : "test: setuid failed";
    ssize_t written = ::write(pipeEnds[1], answer.data(), answer.size());
    ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return answer;
}

TEST_F(FolderPacking, UnreadableFileOrFolderFailsThePacking) {
  // The packing user may pass through the tree and write the archive beside it.
  fs::permissions(t.root(), fs::perms::all);
  t.file("u/locked.txt", "l");
  fs::permissions(t / "u", fs::perms::all);
  fs::permissions(t / "u/locked.txt", fs::perms::none);
  EXPECT_NE(packFolderAsUser(t / "u", archive), "");
  EXPECT_FALSE(fs::exists(archive));
  fs::permissions(t / "u/locked.txt", fs::perms::all);
  t.folder("u/closed");
  fs::permissions(t / "u/closed", fs::perms::none);
  std::string error = packFolderAsUser(t / "u", archive);
  EXPECT_EQ(error, (t / "u/closed").string() + ": Permission denied");
  fs::permissions(t / "u/closed", fs::perms::owner_all);
}

}  // namespace
}  // namespace brisel::artifacts
