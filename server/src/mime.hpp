#pragma once
#include <string>
#include <string_view>

namespace brisel {
// Content type for a file name, by its extension; "application/octet-stream" when unknown.
std::string content_type_for(std::string_view file_name);
}
