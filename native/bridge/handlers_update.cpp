#include "native/bridge/command_handlers.hpp"

namespace brisel::handlers {

Answer checkBriselUpdate(const Arguments& args, const CallContext&) { return notAvailableYet(args); }

Answer installBriselUpdate(const Arguments& args, const CallContext& context) {
  if (!context.injected.app)
    return Answer::error("install_brisel_update needs the running app; brisel-cli has none.");
  return notAvailableYet(args);
}

}  // namespace brisel::handlers
