#include "native/shell/gtk/web_path.hpp"

namespace brisel::shell {

std::optional<std::string> webFilePath(std::string_view requestPath) {
  if (requestPath.find('\0') != std::string_view::npos || requestPath.find('\\') != std::string_view::npos)
    return std::nullopt;
  if (!requestPath.empty() && requestPath.front() == '/') requestPath.remove_prefix(1);
  if (requestPath.empty()) return "index.html";
  std::string_view rest = requestPath;
  while (true) {
    std::size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return std::string(requestPath);
}

}  // namespace brisel::shell
