#pragma once
// Folders and outside programs for the artifacts tests: a temporary tree, and command lines run
// through the shell with their output captured (Info-ZIP, bsdtar, Python, find).
#include "native/tests/support/portable.hpp"

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace brisel::artifacts::testing {

class TempTree {
 public:
  TempTree() : root_(testsupport::makeTempFolder("brisel-artifacts-test")) {}
  ~TempTree() {
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(const std::string& relative) const { return root_ / relative; }
  std::filesystem::path folder(const std::string& relative) const {
    std::filesystem::create_directories(root_ / relative);
    return root_ / relative;
  }
  std::filesystem::path file(const std::string& relative, const std::string& content = "") const {
    std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // Names in the folder (not recursive), sorted.
  std::vector<std::string> names(const std::string& relative = "") const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(root_ / relative)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::filesystem::path root_;
};

struct CommandRun {
  int exitCode = -1;
  std::string output;  // standard output and error
};

inline CommandRun run(const std::string& commandLine) {
  CommandRun result;
  FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  int status = ::pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A path inside single quotes for sh.
inline std::string quoted(const std::filesystem::path& path) {
  std::string out = "'";
  for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

inline bool haveProgram(const std::string& name) { return run("command -v " + name).exitCode == 0; }

}  // namespace brisel::artifacts::testing
