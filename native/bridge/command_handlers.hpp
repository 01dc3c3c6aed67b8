#pragma once
// The fifteen handlers of the command table. Each decodes its arguments in the listed order and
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

// The answer of a command whose subsystem has not landed yet.
Answer notAvailableYet(const Arguments&);

}  // namespace brisel::handlers
