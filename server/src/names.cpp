#include "names.hpp"

#include "text.hpp"

namespace brisel {

bool valid_user_name(std::string_view name) {
    if (name.size() < 2 || name.size() > 32) return false;
    for (char c : name)
        if (c < 'a' || c > 'z') return false;
    return true;
}

std::optional<std::pair<std::string, std::string>> parse_room(std::string_view room) {
    if (room.substr(0, 3) != "dm-") return std::nullopt;
    std::string_view rest = room.substr(3);
    auto dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    std::string_view a = rest.substr(0, dash), b = rest.substr(dash + 1);
    if (!valid_user_name(a) || !valid_user_name(b) || !(a < b)) return std::nullopt;
    return std::make_pair(std::string(a), std::string(b));
}

std::string room_of(std::string_view a, std::string_view b) {
    return a < b ? "dm-" + std::string(a) + "-" + std::string(b) : "dm-" + std::string(b) + "-" + std::string(a);
}

std::optional<std::string> safe_file_name(std::string_view name) {
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (!valid_utf8(name)) return std::nullopt;
    std::string out;
    for (unsigned char c : name) {
        bool unsafe = c < 0x20 || c == 0x7f || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                      c == '>' || c == '|';
        out += unsafe ? '_' : static_cast<char>(c);
    }
    auto trim_chars = [&](const char* set) {
        std::string_view sv(set);
        std::size_t b = 0, e = out.size();
        while (b < e && sv.find(out[b]) != std::string_view::npos) ++b;
        while (e > b && sv.find(out[e - 1]) != std::string_view::npos) --e;
        out = out.substr(b, e - b);
    };
    trim_chars(" \t");
    // Trailing dots and blanks vanish on some file systems; leading dots would hide the file.
    trim_chars(" .");
    if (out.empty()) return std::nullopt;
    constexpr std::size_t max_bytes = 200;
    if (out.size() > max_bytes) {
        auto dot = out.rfind('.');
        std::string ext = (dot != std::string::npos && out.size() - dot <= 16) ? out.substr(dot) : "";
        std::size_t keep = max_bytes - ext.size();
        while (keep > 0 && (static_cast<unsigned char>(out[keep]) & 0xC0) == 0x80) --keep;
        out = out.substr(0, keep) + ext;
    }
    return out;
}

std::string numbered_file_name(std::string_view name, int n) {
    auto dot = name.rfind('.');
    std::string suffix = " (" + std::to_string(n) + ")";
    if (dot == std::string_view::npos || dot == 0) return std::string(name) + suffix;
    return std::string(name.substr(0, dot)) + suffix + std::string(name.substr(dot));
}

namespace {
bool token_chars(std::string_view s, std::size_t max, bool allow_dot) {
    if (s.empty() || s.size() > max || s == "." || s == "..") return false;
    for (char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || (allow_dot && c == '.');
        if (!ok) return false;
    }
    return true;
}
}  // namespace

bool valid_game_id(std::string_view id) { return token_chars(id, 64, false); }
bool valid_platform(std::string_view platform) { return token_chars(platform, 32, false); }
bool valid_version(std::string_view version) { return token_chars(version, 64, true); }

bool valid_launch_path(std::string_view launch) {
    if (launch.empty() || launch.size() > 512 || launch[0] == '/') return false;
    if (launch.find('\0') != std::string_view::npos || launch.find('\\') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    while (start <= launch.size()) {
        auto slash = launch.find('/', start);
        std::string_view part = launch.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return valid_utf8(launch);
}

}  // namespace brisel
