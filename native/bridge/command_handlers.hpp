#pragma once
// The handlers of the command tables. Each decodes its arguments in the listed order and
// calls its subsystem; the adapters live in one file per subsystem (handlers_<subsystem>.cpp).
#include "native/bridge/command_table.hpp"

namespace brisel::handlers {

// Games (handlers_games.cpp)
Answer detectGames(const Arguments&, const CallContext&);
Answer detectGamePaths(const Arguments&, const CallContext&);
Answer publishGame(const Arguments&, const CallContext&);
Answer launchGame(const Arguments&, const CallContext&);
Answer stopGame(const Arguments&, const CallContext&);
// Network readiness (handlers_network.cpp)
Answer networkProbe(const Arguments&, const CallContext&);
Answer systemIdentity(const Arguments&, const CallContext&);
// Application shell (handlers_shell.cpp)
Answer openAutoFix(const Arguments&, const CallContext&);
// Artifacts (handlers_artifacts.cpp)
Answer openArtifact(const Arguments&, const CallContext&);
Answer pickArtifactPaths(const Arguments&, const CallContext&);
Answer uploadArtifactPaths(const Arguments&, const CallContext&);
// Remote input (handlers_input.cpp)
Answer remoteControlInput(const Arguments&, const CallContext&);
Answer remoteControlInputBatch(const Arguments&, const CallContext&);
// Self-update (handlers_update.cpp)
Answer checkBriselUpdate(const Arguments&, const CallContext&);
Answer installBriselUpdate(const Arguments&, const CallContext&);

#if defined(__linux__)
// Linux media commands (linux/handlers_capture.cpp, linux/handlers_voice.cpp)
Answer nativeScreenStart(const Arguments&, const CallContext&);
Answer nativeScreenStop(const Arguments&, const CallContext&);
Answer voiceSetPrefs(const Arguments&, const CallContext&);
Answer voiceStartOffer(const Arguments&, const CallContext&);
Answer voiceStartAnswer(const Arguments&, const CallContext&);
Answer voiceSetRemoteSdp(const Arguments&, const CallContext&);
Answer voiceAddRemoteIce(const Arguments&, const CallContext&);
Answer voiceSetMuted(const Arguments&, const CallContext&);
Answer voiceHangup(const Arguments&, const CallContext&);
#endif

// The answer of a command whose subsystem has not landed yet.
Answer notAvailableYet(const Arguments&);

}  // namespace brisel::handlers
