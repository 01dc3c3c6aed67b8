#include "native/bridge/command_handlers.hpp"

namespace brisel::handlers {

Answer networkProbe(const Arguments& args, const CallContext&) { return notAvailableYet(args); }
Answer systemIdentity(const Arguments& args, const CallContext&) { return notAvailableYet(args); }

}  // namespace brisel::handlers
