#pragma once
// The Content-Type of a file of the web content, by its extension (case-insensitive).
#include <string>
#include <string_view>

namespace brisel::shell {

// "application/octet-stream" for extensions the web content does not use.
std::string mimeTypeFor(std::string_view path);

}  // namespace brisel::shell
