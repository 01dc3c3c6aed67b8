#include "native/bridge/command_handlers.hpp"

#include "native/games/detection.hpp"
#include "native/games/launch.hpp"
#include "native/games/platform_key.hpp"
#include "native/games/publish.hpp"
#include "native/games/running_games.hpp"
#include "native/net/server_connection.hpp"
#include "native/platform/app_folders.hpp"

#include <filesystem>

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
  std::string projectPath = args.requiredText("projectPath");
  std::string name = args.requiredText("name");
  games::PublishContext context{net::processServerConnection(), platform::homeFolder()};
  games::PublishResult result = games::publishGame(projectPath, name, context);
  if (!result.answer) return Answer::error(result.error);
  return Answer::value(Json{{"ok", true}, {"message", result.answer->message}, {"published", result.answer->published}});
}

Answer launchGame(const Arguments& args, const CallContext& call) {
  games::LaunchRequest request;
  request.gameId = args.requiredText("gameId");
  request.role = args.optionalText("role");
  request.hostIp = args.optionalText("hostIp");
  games::LaunchContext context{net::processServerConnection(), games::processRunningGames(),
                               [] { return platform::gamesFolder(); }, platform::systemTempFolder(), games::hostPlatformKey()};
  // A first launch downloads and unpacks first: the page shows how far it got.
  Services& services = call.services;
  std::string gameId = request.gameId;
  context.progress = [&services, gameId](std::string_view phase, std::uint64_t done, std::uint64_t total) {
    services.emit("game-progress",
                  Json{{"gameId", gameId}, {"phase", std::string(phase)}, {"done", done}, {"total", total}}.dump());
  };
  games::LaunchResult result = games::launchGame(request, context);
  if (!result.message) return Answer::error(result.error);
  return Answer::text(*result.message);
}

Answer stopGame(const Arguments& args, const CallContext&) {
  std::string gameId = args.requiredText("gameId");
  return Answer::text(games::stopGame(gameId, games::processRunningGames()));
}

}  // namespace brisel::handlers
