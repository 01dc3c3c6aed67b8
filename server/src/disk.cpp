#include "disk.hpp"

#include <fcntl.h>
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
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return !ec;
}

}  // namespace brisel
