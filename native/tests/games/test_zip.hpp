#pragma once
// Zip archives made by the tests themselves with libzip: plain files with permission bits,
// folders, links, and names no archiver would write (absolute, "..", drive letters).
#include <zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace brisel::games::testing {

struct ZipItem {
  std::string name;
  std::string content;          // file content, or the target of a link
  unsigned mode = 0100644;      // stored Unix mode (type and permission bits); 0: none, as on Windows
  static ZipItem file(std::string name, std::string content, unsigned permissions = 0644) {
    return ZipItem{std::move(name), std::move(content), 0100000u | permissions};
  }
  static ZipItem executable(std::string name, std::string content) { return file(std::move(name), std::move(content), 0755); }
  static ZipItem folder(std::string name) { return ZipItem{std::move(name), "", 0040755}; }
  static ZipItem link(std::string name, std::string target) { return ZipItem{std::move(name), std::move(target), 0120777}; }
  static ZipItem withoutMode(std::string name, std::string content) { return ZipItem{std::move(name), std::move(content), 0}; }
};

inline void writeZip(const std::filesystem::path& path, const std::vector<ZipItem>& items) {
  std::filesystem::create_directories(path.parent_path());
  int error = 0;
  std::u8string name = path.u8string();  // libzip takes UTF-8 names on every system
  zip_t* zip = zip_open(std::string(name.begin(), name.end()).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) throw std::runtime_error("cannot create test zip");
  for (const ZipItem& item : items) {
    zip_int64_t index;
    if ((item.mode & 0170000) == 0040000 && !item.name.empty() && item.name.back() == '/') {
      index = zip_dir_add(zip, item.name.c_str(), ZIP_FL_ENC_RAW);
    } else {
      // libzip copies nothing until it writes the archive, so the content must outlive this loop.
      zip_source_t* source = zip_source_buffer(zip, item.content.data(), item.content.size(), 0);
      index = zip_file_add(zip, item.name.c_str(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
    }
    if (index < 0) throw std::runtime_error("cannot add " + item.name + ": " + zip_strerror(zip));
    if (item.mode)
      zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(item.mode) << 16);
    else
      zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_DOS, 0);
  }
  if (zip_close(zip) != 0) throw std::runtime_error("cannot write test zip");
}

}  // namespace brisel::games::testing
