#pragma once
// A private scratch folder per fuzzing process, for targets whose code under test reads files by
// path (zip archives): each input is written to the same file there before the call.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace brisel::fuzz {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brisel-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& root() const { return root_; }

  // Writes the bytes to `name` in the folder and answers its path.
  std::filesystem::path write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
    std::filesystem::path file = root_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
    return file;
  }

 private:
  std::filesystem::path root_;
};

// Lives until the process exits, so libFuzzer's many runs share it and it is removed at the end.
inline ScratchFolder& scratch() {
  static ScratchFolder folder;
  return folder;
}

}  // namespace brisel::fuzz
