#include "native/games/package_archive.hpp"

#include "native/games/zip_listing.hpp"

#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace brisel::games {
namespace {

constexpr std::size_t kBlock = 65536;

// The launch entry in the form of PackageEntry::path.
std::string cleanEntryPath(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = end + 1;
  }
  return out;
}

UnpackResult extractFailed(std::string detail) { return UnpackResult{false, kExtractFailed, std::move(detail)}; }

// Writes one file entry; the folders above it exist and are not links (planPackage).
std::string writeFile(zip_t* zip, const PackageEntry& entry, const fs::path& target, std::vector<char>& buffer,
                      bool isLaunchFile) {
  zip_file_t* in = zip_fopen_index(zip, entry.index, 0);
  if (!in) return "cannot open entry \"" + entry.path + "\": " + zip_strerror(zip);
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string why = std::strerror(errno);
    zip_fclose(in);
    return "cannot create \"" + entry.path + "\": " + why;
  }
  std::string problem;
  for (;;) {
    zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
    if (n < 0) {
      problem = "cannot read entry \"" + entry.path + "\": " + zip_file_strerror(in);
      break;
    }
    if (n == 0) break;
    for (zip_int64_t done = 0; done < n;) {
      ssize_t w = ::write(fd, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        problem = "cannot write \"" + entry.path + "\": " + std::strerror(errno);
        break;
      }
      done += w;
    }
    if (!problem.empty()) break;
  }
  zip_fclose(in);
  // The stored permission bits (executables stay executable); never set-id bits.
  mode_t mode = (entry.mode & 0777) ? static_cast<mode_t>(entry.mode & 0777) : isLaunchFile ? 0755 : 0644;
  if (problem.empty() && ::fchmod(fd, mode) != 0) problem = "cannot set the mode of \"" + entry.path + "\"";
  if (::close(fd) != 0 && problem.empty()) problem = "cannot write \"" + entry.path + "\": " + std::strerror(errno);
  return problem;
}

std::string extractAll(const fs::path& archive, const PackagePlan& plan, const fs::path& into,
                       const std::string& launchEntry) {
  int error = 0;
  zip_t* zip = zip_open(zipPathText(archive).c_str(), ZIP_RDONLY, &error);
  if (!zip) return "the package is not a readable zip archive";
  std::vector<char> buffer(kBlock);
  std::string problem;
  for (const PackageEntry& entry : plan.entries) {
    fs::path target = into / entry.path;
    std::error_code ec;
    if (entry.kind == EntryKind::Link) continue;  // made last, so nothing is written through one
    if (entry.kind == EntryKind::Folder) {
      fs::create_directories(target, ec);
      if (ec) problem = "cannot create folder \"" + entry.path + "\": " + ec.message();
    } else {
      fs::create_directories(target.parent_path(), ec);
      if (ec) problem = "cannot create folder for \"" + entry.path + "\": " + ec.message();
      else problem = writeFile(zip, entry, target, buffer, entry.path == launchEntry);
    }
    if (!problem.empty()) break;
  }
  zip_discard(zip);
  for (const PackageEntry& entry : plan.entries) {
    if (!problem.empty()) break;
    if (entry.kind != EntryKind::Link) continue;
    fs::path target = into / entry.path;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (::symlink(entry.linkTarget.c_str(), target.c_str()) != 0)
      problem = "cannot create link \"" + entry.path + "\": " + std::strerror(errno);
  }
  return problem;
}

}  // namespace

UnpackResult unpackPackage(const fs::path& archive, const fs::path& installFolder, std::string_view launchEntry) {
  PackagePlan plan = planPackage(archive);
  if (!plan.ok()) return extractFailed(plan.problem);

  // Unpack beside the install folder and move the whole into place at the end, so an install
  // folder is either complete or absent: nothing half-unpacked is ever launched.
  std::string pattern = (installFolder.parent_path() / ("." + installFolder.filename().string() + ".unpack-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return extractFailed(std::string("cannot create a folder to unpack into: ") + std::strerror(errno));
  fs::path staging(pattern);
  ::chmod(staging.c_str(), 0755);

  std::error_code ec;
  if (std::string problem = extractAll(archive, plan, staging, cleanEntryPath(launchEntry)); !problem.empty()) {
    fs::remove_all(staging, ec);
    return extractFailed(problem);
  }
  if (::rename(staging.c_str(), installFolder.c_str()) != 0) {
    // The install folder holds leftovers without a launch file (not a usable install): replace it.
    int why = errno;
    if (why == ENOTEMPTY || why == EEXIST) {
      fs::remove_all(installFolder, ec);
      if (::rename(staging.c_str(), installFolder.c_str()) == 0) return UnpackResult{true, {}, {}};
      why = errno;
    }
    fs::remove_all(staging, ec);
    return extractFailed(std::string("cannot move the unpacked files into place: ") + std::strerror(why));
  }
  return UnpackResult{true, {}, {}};
}

}  // namespace brisel::games
