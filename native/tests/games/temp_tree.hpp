#pragma once
// A real temporary folder for game connector tests, removed at the end of the test.
#include "native/tests/support/portable.hpp"

#include <filesystem>
#include <fstream>
#include <string>

namespace brisel::games::testing {

class TempTree {
 public:
  TempTree() : root_(testsupport::makeTempFolder("brisel-games")) {}
  ~TempTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path operator/(const std::string& relative) const { return root_ / relative; }

  // Creates the folder (and parents) and answers its path.
  std::filesystem::path folder(const std::string& relative) const {
    std::filesystem::create_directories(root_ / relative);
    return root_ / relative;
  }
  // Writes a file (creating its folders) and answers its path.
  std::filesystem::path file(const std::string& relative, const std::string& content = "") const {
    std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace brisel::games::testing
