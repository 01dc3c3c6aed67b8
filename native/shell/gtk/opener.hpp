#pragma once
// The opener: addresses (http, https, mailto, tel) and files are opened with the system's
// default handler (xdg-open). Anything else is refused, so page text can never start an
// arbitrary scheme handler or pass an option to the handler.
#include <optional>
#include <string>

namespace brisel::shell {

// Empty on success, otherwise the error text.
std::string openWithSystem(const std::string& target);

// The argument for xdg-open, or nothing when the target is not something the opener opens.
std::optional<std::string> openerTarget(const std::string& target);

}  // namespace brisel::shell
