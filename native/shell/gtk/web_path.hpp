#pragma once
// Maps the (already percent-decoded) path of a request to the app's origin onto a file of the web
// content: "/" and "" mean the entry document; "." and ".." segments, empty segments, backslashes
// and NUL bytes are refused, so a request can never leave the web root.
#include <optional>
#include <string>
#include <string_view>

namespace brisel::shell {

std::optional<std::string> webFilePath(std::string_view requestPath);

}  // namespace brisel::shell
