// The names of shared files on this machine: a path's own name, the safe form and the archive
// name of a packed folder.
#include "native/artifacts/safe_name.hpp"

#include <gtest/gtest.h>

namespace brisel::artifacts {
namespace {

// Paths arrive as UTF-8 text on every system (a narrow path on Windows would be read in the ANSI
// code page).
std::filesystem::path utf8Path(const char* text) {
  std::string s(text);
  return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

TEST(ArchiveName, FolderNamesBecomeSafeZipNames) {
  struct Case {
    const char* folder;
    const char* archive;
  } cases[] = {
      {"/home/ann/My Game v1.2", "My Game v1.2.zip"},   // a blank and dots inside are kept
      {"/home/ann/Build.ZIP", "Build.ZIP"},             // already a zip name, whatever the case
      {"/home/ann/release.Zip/", "release.Zip"},        // a trailing separator names the same folder
      {"/home/ann/...", "artifact.zip"},                 // only dots leave nothing
      {"/home/ann/a#b", "a_b.zip"},
      {"/home/ann/ .hidden. ", "hidden.zip"},            // white space, then dots trimmed
      {"/home/ann/Spiel für Jürgen", "Spiel für Jürgen.zip"},  // letters of any script stay
      {"/home/ann/ゲーム２", "ゲーム２.zip"},
      {"/home/ann/a:b*c?\"d<e>f|g", "a_b_c__d_e_f_g.zip"},
      {"/home/ann/tab\there\x01", "tab_here_.zip"},    // control characters are replaced
#ifndef _WIN32  // names are UTF-16 there: no stray bytes
      {"/home/ann/bad\xff" "byte", "bad_byte.zip"},     // so is each stray byte of invalid UTF-8
#endif
      {"/home/ann/emoji \xF0\x9F\x8E\xAE", "emoji _.zip"},  // a symbol is not a letter
      {"/home/ann/game/.", "game.zip"},
      {"/", "folder.zip"},
      {"/home/..", "folder.zip"},
  };
  for (const Case& c : cases) EXPECT_EQ(archiveName(utf8Path(c.folder)), c.archive) << c.folder;
}

TEST(SafeFileName, KeepsTheLastPartAndReplacesTheRest) {
  struct Case {
    const char* name;
    const char* safe;
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"builds/win\\game.exe", "game.exe"},     // both separators end a path part
      {"../../etc/passwd", "passwd"},
      {"..", "artifact"},
      {"....", "artifact"},
      {"", "artifact"},
      {"  ", "artifact"},
      {"a/", "artifact"},
      {"..hidden..txt..", "hidden..txt"},
      {"new\nline.txt", "new_line.txt"},
      {"snow ☃.txt", "snow _.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(safeFileName(c.name), c.safe) << c.name;
}

TEST(OwnName, LastPartOfAPath) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"/home/ann/notes.txt", "notes.txt"}, {"notes.txt", "notes.txt"}, {"/home/ann/", "ann"},
      {"/home/ann/./", "ann"},               {"/", ""},                   {"", ""},
      {"/home/..", ""},                      {".", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ownName(utf8Path(c.path)), c.name) << c.path;
}

}  // namespace
}  // namespace brisel::artifacts
