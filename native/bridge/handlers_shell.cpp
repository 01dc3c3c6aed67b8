#include "native/bridge/command_handlers.hpp"
#include "native/platform/settings_shortcut.hpp"

namespace brisel::handlers {

Answer openAutoFix(const Arguments& args, const CallContext&) {
  std::string kind = args.requiredText("kind");
  platform::OpenResult opened = platform::openSettingsPage(kind);
  return opened.ok ? Answer::text(opened.text) : Answer::error(opened.text);
}

}  // namespace brisel::handlers
