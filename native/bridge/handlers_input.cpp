#include "native/bridge/command_handlers.hpp"

namespace brisel::handlers {

Answer remoteControlInput(const Arguments& args, const CallContext&) {
  args.required("event");
  return notAvailableYet(args);
}

Answer remoteControlInputBatch(const Arguments& args, const CallContext&) {
  args.required("events");
  return notAvailableYet(args);
}

}  // namespace brisel::handlers
