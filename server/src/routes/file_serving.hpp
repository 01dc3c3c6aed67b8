#pragma once
// Answers a stored file: type, length, single byte ranges, optional download disposition.
#include <optional>
#include <string>

#include "response.hpp"

namespace brisel {

struct ByteRange {
    std::uint64_t first = 0, last = 0;  // inclusive
};
enum class RangeParse { none, ok, unsatisfiable };
// Parses one "bytes=a-b" / "bytes=a-" / "bytes=-n" range against a size. Anything else
// (several ranges, other units, junk) is read as no range, and the whole file is sent.
RangeParse parse_range(const std::string& header, std::uint64_t size, ByteRange& out);

// Nothing when the file cannot be opened.
std::optional<Response> serve_file(const std::string& path, const std::string& file_name, const std::string& range,
                                   bool attachment);

// True for the types a browser may show inline from a user's upload: pictures (not SVG),
// audio, video, plain text and PDF. Everything else can carry script or markup.
bool viewable_inline(const std::string& content_type);

// A file that a user put on the server (file shares, game packages): served like serve_file,
// but as a download unless its type is viewable inline, never type-sniffed, and under a
// policy that gives it no script, no plugins and no origin of its own.
std::optional<Response> serve_user_file(const std::string& path, const std::string& file_name,
                                        const std::string& range, bool download);

}  // namespace brisel
