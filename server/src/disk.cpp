#include "disk.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace brisel {

bool sync_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool sync_dir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool place_without_replacing(const std::string& temp, const std::string& final_path) {
    if (::link(temp.c_str(), final_path.c_str()) != 0) return false;  // EEXIST when taken
    ::unlink(temp.c_str());
    sync_dir(std::filesystem::path(final_path).parent_path().string());
    return true;
}

bool place_replacing(const std::string& temp, const std::string& final_path) {
    if (std::rename(temp.c_str(), final_path.c_str()) != 0) return false;
    sync_dir(std::filesystem::path(final_path).parent_path().string());
    return true;
}

bool make_dirs(const std::string& dir) {
    // Each missing folder is made 0700 at once (not widened by the umask and narrowed later):
    // users' files and the database are nobody else's business on a shared machine.
    std::filesystem::path path(dir);
    std::filesystem::path built;
    for (const auto& part : path) {
        built /= part;
        if (part.empty() || part == "/") continue;
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

bool make_private_dir(const std::string& dir) {
    if (!make_dirs(dir)) return false;
    return ::chmod(dir.c_str(), 0700) == 0;
}

}  // namespace brisel
