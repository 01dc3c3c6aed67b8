#include "routes/file_serving.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mime.hpp"
#include "text.hpp"

namespace brisel {
namespace {
bool parse_number(const std::string& s, std::uint64_t& out) {
    if (s.empty() || s.size() > 19) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}
}  // namespace

RangeParse parse_range(const std::string& header, std::uint64_t size, ByteRange& out) {
    if (header.rfind("bytes=", 0) != 0) return RangeParse::none;
    std::string range_text = header.substr(6);
    while (!range_text.empty() && range_text.back() == ' ') range_text.pop_back();
    while (!range_text.empty() && range_text.front() == ' ') range_text.erase(range_text.begin());
    if (range_text.find(',') != std::string::npos) return RangeParse::none;
    auto dash = range_text.find('-');
    if (dash == std::string::npos) return RangeParse::none;
    std::string a = range_text.substr(0, dash), b = range_text.substr(dash + 1);
    std::uint64_t x = 0, y = 0;
    if (a.empty()) {
        if (!parse_number(b, y)) return RangeParse::none;
        if (y == 0 || size == 0) return RangeParse::unsatisfiable;
        out.first = y >= size ? 0 : size - y;
        out.last = size - 1;
        return RangeParse::ok;
    }
    if (!parse_number(a, x)) return RangeParse::none;
    if (b.empty()) {
        y = size == 0 ? 0 : size - 1;
    } else {
        if (!parse_number(b, y) || y < x) return RangeParse::none;
        if (size > 0 && y >= size) y = size - 1;
    }
    if (x >= size) return RangeParse::unsatisfiable;
    out.first = x;
    out.last = y;
    return RangeParse::ok;
}

std::optional<Response> serve_file(const std::string& path, const std::string& file_name, const std::string& range,
                                   bool attachment) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto file = std::make_shared<OpenFile>(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(st.st_size);

    Response r;
    r.content_type = content_type_for(file_name);
    r.headers.push_back({"Accept-Ranges", "bytes"});
    if (attachment) {
        // An ASCII fallback name plus the exact name in RFC 5987 form.
        std::string ascii;
        for (unsigned char c : file_name) ascii += (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') ? '_' : static_cast<char>(c);
        r.headers.push_back({"Content-Disposition",
                             "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + percent_encode(file_name)});
    }
    ByteRange br;
    switch (parse_range(range, size, br)) {
        case RangeParse::unsatisfiable: {
            Response e = Response::error(416, "Requested range not satisfiable.");
            e.headers.push_back({"Content-Range", "bytes */" + std::to_string(size)});
            return e;
        }
        case RangeParse::ok:
            r.status = 206;
            r.headers.push_back({"Content-Range", "bytes " + std::to_string(br.first) + "-" + std::to_string(br.last) +
                                                      "/" + std::to_string(size)});
            r.file = FileSlice{file, br.first, br.last - br.first + 1};
            return r;
        case RangeParse::none: break;
    }
    r.file = FileSlice{file, 0, size};
    return r;
}

bool viewable_inline(const std::string& content_type) {
    auto starts = [&](const char* prefix) { return content_type.rfind(prefix, 0) == 0; };
    if (starts("image/svg")) return false;
    if (starts("image/") || starts("audio/") || starts("video/") || starts("application/pdf")) return true;
    return starts("text/plain");
}

std::optional<Response> serve_user_file(const std::string& path, const std::string& file_name,
                                        const std::string& range, bool download) {
    const bool attachment = download || !viewable_inline(content_type_for(file_name));
    auto r = serve_file(path, file_name, range, attachment);
    if (!r) return r;
    r->headers.push_back({"X-Content-Type-Options", "nosniff"});
    r->headers.push_back({"Content-Security-Policy", "default-src 'none'; sandbox"});
    return r;
}

}  // namespace brisel
