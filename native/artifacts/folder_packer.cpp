#include "native/artifacts/folder_packer.hpp"

#include <zip.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace brisel::artifacts {
namespace {

constexpr std::uint64_t kPlainZipLimit = 0x100000000ull;  // 4 GiB: beyond it an entry needs ZIP64
constexpr zip_uint32_t kFileMode = 0100644;
constexpr zip_uint32_t kFolderMode = 040644;
constexpr zip_uint16_t kDosTime = 0;                          // 00:00:00
constexpr zip_uint16_t kDosDate = (0u << 9) | (1u << 5) | 1u;  // 1980-01-01
#ifdef ZIP_LENGTH_TO_END
constexpr zip_int64_t kWholeFile = ZIP_LENGTH_TO_END;
#else
constexpr zip_int64_t kWholeFile = 0;  // libzip before 1.10: 0 reads to the end
#endif

std::string utf8(const fs::path& p) {
  std::u8string u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};

class Packer {
 public:
  explicit Packer(zip_t* zip) : zip_(zip) {}

  // Adds the contents of `dir` under `prefix` ("" or "a/b/"); empty on success.
  std::string addContents(const fs::path& dir, const std::string& prefix) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return utf8(dir) + ": " + ec.message();
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) return utf8(dir) + ": " + ec.message();
      const fs::path& path = it->path();
      fs::file_status status = it->symlink_status(ec);
      if (ec) return utf8(path) + ": " + ec.message();
      std::string name = prefix + utf8(path.filename());
      if (fs::is_directory(status)) {
        if (std::string e = addFolder(name + "/"); !e.empty()) return e;
        if (std::string e = addContents(path, name + "/"); !e.empty()) return e;
      } else if (fs::is_regular_file(status)) {
        std::uintmax_t size = it->file_size(ec);
        if (ec) return utf8(path) + ": " + ec.message();
        if (size >= kPlainZipLimit) return kLargeFileError;
        if (std::string e = addFile(path, name); !e.empty()) return e;
      }
      // Links (and sockets, pipes, devices) are left out: only what the folder holds is packed.
    }
    if (ec) return utf8(dir) + ": " + ec.message();
    return {};
  }

  bool empty() const { return entries_ == 0; }

 private:
  std::string addFolder(const std::string& name) {
    zip_int64_t index = zip_dir_add(zip_, name.c_str(), ZIP_FL_ENC_GUESS);
    if (index < 0) return name + ": " + zip_strerror(zip_);
    return describe(static_cast<zip_uint64_t>(index), name, kFolderMode);
  }

  std::string addFile(const fs::path& path, const std::string& name) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(utf8(path).c_str(), 0, kWholeFile, &error);
    if (!source) {
      std::string text = utf8(path) + ": " + zip_error_strerror(&error);
      zip_error_fini(&error);
      return text;
    }
    zip_error_fini(&error);
    zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_ENC_GUESS);
    if (index < 0) {
      zip_source_free(source);
      return name + ": " + zip_strerror(zip_);
    }
    auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(zip_, at, ZIP_CM_DEFLATE, 6) != 0) return name + ": " + zip_strerror(zip_);
    return describe(at, name, kFileMode);
  }

  std::string describe(zip_uint64_t index, const std::string& name, zip_uint32_t mode) {
    ++entries_;
    if (zip_file_set_dostime(zip_, index, kDosTime, kDosDate, 0) != 0 ||
        zip_file_set_external_attributes(zip_, index, 0, ZIP_OPSYS_UNIX, mode << 16) != 0)
      return name + ": " + zip_strerror(zip_);
    return {};
  }

  zip_t* zip_;
  std::size_t entries_ = 0;
};

// libzip writes no file for an archive without entries; an empty archive is its end record alone.
std::string writeEmptyArchive(const fs::path& archive) {
  std::ofstream out(archive, std::ios::binary | std::ios::trunc);
  out.write("PK\x05\x06", 4);
  const char zeros[18] = {};
  out.write(zeros, sizeof zeros);
  out.close();
  if (!out) return utf8(archive) + ": could not be written";
  return {};
}

}  // namespace

std::string packFolder(const fs::path& folder, const fs::path& archive, const std::function<void()>& listed) {
  int openError = 0;
  std::unique_ptr<zip_t, ZipDiscard> zip(zip_open(utf8(archive).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &openError));
  if (!zip) {
    zip_error_t error;
    zip_error_init_with_code(&error, openError);
    std::string text = utf8(archive) + ": " + zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
  }
  Packer packer(zip.get());
  if (std::string e = packer.addContents(folder, ""); !e.empty()) return e;  // discards the archive
  bool empty = packer.empty();
  if (listed) listed();
  // zip_close reads, compresses and writes every entry into a temporary file beside the archive
  // and renames it into place only when complete.
  if (zip_close(zip.get()) != 0) return zip_strerror(zip.get());
  zip.release();
  if (empty) return writeEmptyArchive(archive);
  return {};
}

}  // namespace brisel::artifacts
