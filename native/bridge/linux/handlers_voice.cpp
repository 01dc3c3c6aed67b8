#include "native/bridge/command_handlers.hpp"

namespace brisel::handlers {

Answer voiceSetPrefs(const Arguments& args, const CallContext&) { return notAvailableYet(args); }
Answer voiceStartOffer(const Arguments& args, const CallContext&) { return notAvailableYet(args); }
Answer voiceStartAnswer(const Arguments& args, const CallContext&) { return notAvailableYet(args); }
Answer voiceSetRemoteSdp(const Arguments& args, const CallContext&) { return notAvailableYet(args); }
Answer voiceAddRemoteIce(const Arguments& args, const CallContext&) { return notAvailableYet(args); }
Answer voiceSetMuted(const Arguments& args, const CallContext&) { return notAvailableYet(args); }
Answer voiceHangup(const Arguments& args, const CallContext&) { return notAvailableYet(args); }

}  // namespace brisel::handlers
