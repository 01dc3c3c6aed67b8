#include "native/bridge/command_handlers.hpp"

namespace brisel::handlers {

Answer detectGames(const Arguments& args, const CallContext&) { return notAvailableYet(args); }

Answer detectGamePaths(const Arguments& args, const CallContext&) {
  args.textList("paths");
  return notAvailableYet(args);
}

Answer publishGame(const Arguments& args, const CallContext&) {
  args.requiredText("projectPath");
  args.requiredText("name");
  return notAvailableYet(args);
}

Answer launchGame(const Arguments& args, const CallContext&) {
  args.requiredText("gameId");
  args.optionalText("role");
  args.optionalText("hostIp");
  return notAvailableYet(args);
}

Answer stopGame(const Arguments& args, const CallContext&) {
  args.requiredText("gameId");
  return notAvailableYet(args);
}

}  // namespace brisel::handlers
