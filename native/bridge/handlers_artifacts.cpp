#include "native/bridge/command_handlers.hpp"

#include "native/artifacts/file_picker.hpp"
#include "native/artifacts/open_artifact.hpp"
#include "native/artifacts/upload.hpp"
#include "native/games/game_text.hpp"
#include "native/net/server_connection.hpp"
#include "native/platform/app_folders.hpp"

#include <filesystem>

namespace brisel::handlers {
namespace {

std::string utf8(const std::filesystem::path& p) {
  std::u8string u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

Json summaryJson(const artifacts::UploadSummary& summary) {
  Json files = Json::array();
  for (const artifacts::UploadedArtifact& f : summary.files)
    files.push_back(Json{{"name", f.name}, {"size", f.size}, {"url", f.url}, {"owner", f.owner}});
  // Failure texts may quote file names that are not UTF-8; the answer must still be JSON text.
  Json failed = Json::array();
  for (const std::string& text : summary.failed) failed.push_back(games::lossyUtf8(text));
  return Json{{"ok", summary.ok}, {"count", summary.count()}, {"failed", std::move(failed)}, {"files", std::move(files)}};
}

}  // namespace

Answer openArtifact(const Arguments& args, const CallContext&) {
  std::string url = args.requiredText("url");
  std::string name = args.requiredText("name");
  artifacts::OpenContext context{.server = net::processServerConnection(), .tempFolder = platform::systemTempFolder()};
  artifacts::OpenOutcome outcome = artifacts::openArtifact(url, name, context);
  if (!outcome.error.empty()) return Answer::error(outcome.error);
  return Answer::text(utf8(outcome.copy));
}

Answer pickArtifactPaths(const Arguments&, const CallContext& context) {
  // The dialog is the app's, on both systems (even where PowerShell shows it without an owner).
  if (!context.injected.window)
    return Answer::error("pick_artifact_paths needs the app window; brisel-cli has none.");
#ifdef _WIN32
  artifacts::PickOutcome outcome = artifacts::pickWithPowerShell();
#else
  if (!context.services.pickFiles)
    return Answer::error("pick_artifact_paths needs the app window; brisel-cli has none.");
  artifacts::PickOutcome outcome = context.services.pickFiles(context.injected.window);
#endif
  if (!outcome.paths) return Answer::error(outcome.error);
  return Answer::value(Json(*outcome.paths));
}

Answer uploadArtifactPaths(const Arguments& args, const CallContext& context) {
  std::string room = args.requiredText("room");
  std::vector<std::string> paths = args.textList("paths");
  std::string from = args.optionalText("from").value_or("");
  artifacts::UploadContext upload{.server = net::processServerConnection(), .tempFolder = platform::systemTempFolder()};
  const Services& services = context.services;
  upload.progress = [&services, &room](const artifacts::UploadProgressEvent& e) {
    Json payload{{"room", room}, {"path", e.path}, {"name", e.name}, {"sent", e.sent}, {"total", e.total}};
    services.emit("artifact-upload-progress", payload.dump(-1, ' ', false, Json::error_handler_t::replace));
  };
  artifacts::UploadOutcome outcome = artifacts::uploadArtifactPaths(room, paths, from, upload);
  if (!outcome.summary) return Answer::error(outcome.error);
  return Answer::value(summaryJson(*outcome.summary));
}

}  // namespace brisel::handlers
