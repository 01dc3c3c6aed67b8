#include "native/bridge/command_handlers.hpp"

namespace brisel::handlers {

Answer openArtifact(const Arguments& args, const CallContext&) {
  args.requiredText("url");
  args.requiredText("name");
  return notAvailableYet(args);
}

Answer pickArtifactPaths(const Arguments& args, const CallContext& context) {
  if (!context.injected.window)
    return Answer::error("pick_artifact_paths needs the app window; brisel-cli has none.");
  return notAvailableYet(args);
}

Answer uploadArtifactPaths(const Arguments& args, const CallContext&) {
  args.requiredText("room");
  args.textList("paths");
  args.optionalText("from");
  return notAvailableYet(args);
}

}  // namespace brisel::handlers
