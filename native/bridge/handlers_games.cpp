#include "native/bridge/command_handlers.hpp"

#include "native/games/detection.hpp"
#include "native/platform/app_folders.hpp"

namespace brisel::handlers {
namespace {

Json gamesJson(const std::vector<games::DetectedGame>& found) {
  Json list = Json::array();
  for (const games::DetectedGame& g : found) list.push_back(Json{{"name", g.name}, {"engine", g.engine}, {"path", g.path}});
  return list;
}

}  // namespace

Answer detectGames(const Arguments&, const CallContext&) {
  return Answer::value(gamesJson(games::detectGames(platform::homeFolder())));
}

Answer detectGamePaths(const Arguments& args, const CallContext&) {
  std::vector<std::string> paths = args.textList("paths");
  return Answer::value(gamesJson(games::detectGamePaths(paths, platform::homeFolder())));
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
