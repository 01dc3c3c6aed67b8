#pragma once
// Small text helpers shared by the routes: percent-coding, query strings, times.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisel {

// Decodes %XX escapes; `plus_is_space` for query strings. Nothing on a broken escape.
std::optional<std::string> percent_decode(std::string_view in, bool plus_is_space);
// Keeps A-Z a-z 0-9 - . _ ~ and writes every other byte as %XX (upper case).
std::string percent_encode(std::string_view in);

using Query = std::map<std::string, std::string>;
// Parses "a=1&b=2"; a key given twice keeps its first value. Nothing on a broken escape.
std::optional<Query> parse_query(std::string_view q);

// Splits "/a/b/c" into decoded segments ("a","b","c"). Nothing on a broken escape.
std::optional<std::vector<std::string>> split_path(std::string_view path);

// Compares two secrets in time that depends only on their lengths.
bool constant_time_equal(std::string_view a, std::string_view b);

// "HH:MM" of a Unix time in the server's time zone.
std::string clock_text(double unix_seconds);
double now_seconds();

bool iequals(std::string_view a, std::string_view b);
// Counts UTF-8 code points (bytes that do not continue a sequence).
std::size_t utf8_length(std::string_view s);
bool valid_utf8(std::string_view s);

}  // namespace brisel
