#include "native/shell/gtk/opener.hpp"

#include "native/platform/process.hpp"

#include <algorithm>
#include <cctype>

namespace brisel::shell {

std::optional<std::string> openerTarget(const std::string& target) {
  if (target.empty() || target.find('\0') != std::string::npos) return std::nullopt;
  if (target.front() == '/') return target;  // an absolute file path
  std::size_t colon = target.find(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string scheme = target.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme == "http" || scheme == "https") {
    if (target.compare(colon, 3, "://") != 0) return std::nullopt;
    return target;
  }
  if (scheme == "mailto" || scheme == "tel" || scheme == "file") return target;
  return std::nullopt;
}

std::string openWithSystem(const std::string& target) {
  std::optional<std::string> argument = openerTarget(target);
  if (!argument) return "Only http, https, mailto and tel addresses and files can be opened.";
  platform::ProcessResult started = platform::startDetached({"xdg-open", *argument});
  if (!started.process) return "Could not open " + target + ": " + started.error;
  return {};
}

}  // namespace brisel::shell
