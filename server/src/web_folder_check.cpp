#include "web_folder_check.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace brisel {
namespace {

namespace fs = std::filesystem;

// Linked folders are followed because the web route follows them too; each real folder is read
// once, so a link back up the tree cannot make the walk endless.
void collect_files(const fs::path& dir, std::set<std::pair<dev_t, ino_t>>& seen, std::vector<std::string>& out) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !seen.insert({st.st_dev, st.st_ino}).second) return;
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        std::error_code kind_ec;
        auto status = it->status(kind_ec);  // follows links
        if (kind_ec) continue;
        if (fs::is_directory(status)) collect_files(it->path(), seen, out);
        else if (fs::is_regular_file(status)) out.push_back(it->path().string());
    }
}

bool file_contains(const std::string& path, std::string_view text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Read in blocks and keep the tail of the previous one, so a match across a block edge counts.
    constexpr std::size_t kBlock = 1 << 16;
    std::string window;
    std::vector<char> block(kBlock);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        window.append(block.data(), got);
        if (window.find(text) != std::string::npos) return true;
        if (window.size() >= text.size()) window.erase(0, window.size() - (text.size() - 1));
    }
    return false;
}

}  // namespace

std::optional<std::string> find_file_containing(const std::string& folder, const std::string& text) {
    if (text.empty() || folder.empty()) return std::nullopt;
    std::set<std::pair<dev_t, ino_t>> seen;
    std::vector<std::string> files;
    collect_files(folder, seen, files);
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        if (file_contains(file, text)) return file;
    return std::nullopt;
}

}  // namespace brisel
