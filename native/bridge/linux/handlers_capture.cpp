#include "native/bridge/command_handlers.hpp"

namespace brisel::handlers {

Answer nativeScreenStart(const Arguments& args, const CallContext&) {
  args.requiredText("room");
  args.requiredText("sender");
  args.optionalText("quality");
  return notAvailableYet(args);
}

Answer nativeScreenStop(const Arguments& args, const CallContext&) { return notAvailableYet(args); }

}  // namespace brisel::handlers
