#include "native/artifacts/upload.hpp"

#include "native/artifacts/folder_packer.hpp"
#include "native/artifacts/safe_name.hpp"
#include "native/net/percent_encoding.hpp"

#include <nlohmann/json.hpp>

#include <system_error>

namespace fs = std::filesystem;

namespace brisel::artifacts {
namespace {

fs::path fromUtf8(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

bool isBlank(const std::string& text) {
  return text.find_first_not_of(" \t\n\r\f\v") == std::string::npos;
}

// Passes on the start, then at most one event per interval, then the end of the body.
class ProgressReporter {
 public:
  ProgressReporter(const UploadContext& context, std::string path, std::string name)
      : context_(context), event_{std::move(path), std::move(name), 0, 0} {}

  void start(std::uint64_t total) {
    event_.total = total;
    send(0);
  }
  void sent(std::uint64_t sent, std::uint64_t total) {
    event_.total = total;
    auto now = std::chrono::steady_clock::now();
    if (sent == total || now - last_ >= context_.progressInterval) send(sent);
  }

 private:
  void send(std::uint64_t sent) {
    last_ = std::chrono::steady_clock::now();
    event_.sent = sent;
    context_.progress(event_);
  }
  const UploadContext& context_;
  UploadProgressEvent event_;
  std::chrono::steady_clock::time_point last_;
};

struct OneUpload {
  std::optional<UploadedArtifact> file;
  std::string failure;  // the whole entry of `failed`
};

OneUpload uploadFile(const fs::path& file, const std::string& name, const std::string& path,
                     const std::string& room, const std::string& from, UploadContext& context) {
  std::error_code ec;
  std::uintmax_t size = fs::file_size(file, ec);
  if (ec) return {std::nullopt, name + ": " + ec.message()};
  std::string url = context.server.base() + "/files/" + net::percentEncode(room) + "?name=" + net::percentEncode(name) +
                    "&from=" + net::percentEncode(from);
  net::UploadProgress onSent;
  std::optional<ProgressReporter> reporter;
  if (context.progress) {
    reporter.emplace(context, path, name);
    reporter->start(size);
    onSent = [&reporter](std::uint64_t sent, std::uint64_t total) { reporter->sent(sent, total); };
  }
  net::HttpResult result = context.server.http().postFile(context.server.request(url), file, onSent);
  UploadAnswer answer = readUploadAnswer(result);
  if (!answer.file) return {std::nullopt, name + ": " + answer.failure};
  return {std::move(answer.file), {}};
}

OneUpload uploadFolder(const fs::path& folder, const std::string& path, const std::string& room,
                       const std::string& from, UploadContext& context) {
  std::string name = archiveName(folder);
  fs::path archive = context.tempFolder / fromUtf8(temporaryArchiveName(context.now(), name));
  std::string packError = packFolder(folder, archive);
  OneUpload outcome;
  if (!packError.empty())
    outcome.failure = path + ": " + packError;
  else
    outcome = uploadFile(archive, name, path, room, from, context);
  std::error_code ignored;
  fs::remove(archive, ignored);
  return outcome;
}

std::string textMember(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string temporaryArchiveName(std::chrono::system_clock::time_point now, const std::string& archiveName) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  return "brisel-attachment-" + std::to_string(ms) + "-" + archiveName;
}

UploadAnswer readUploadAnswer(const net::HttpResult& result) {
  std::string failure = result.failure();
  nlohmann::json body = nlohmann::json::parse(result.body, nullptr, false);
  if (!failure.empty()) {
    // The server's own reason, when it gave one, says more than the status alone.
    if (result.answered() && body.is_object()) {
      std::string reason = textMember(body, "error");
      if (!reason.empty()) failure += " " + reason;
    }
    return {std::nullopt, failure};
  }
  try {
    body = nlohmann::json::parse(result.body);
  } catch (const nlohmann::json::exception& e) {
    return {std::nullopt, e.what()};
  }
  auto file = body.is_object() ? body.find("file") : body.end();
  if (!body.is_object() || file == body.end() || !file->is_object()) return {std::nullopt, "server returned no file"};
  auto name = file->find("name");
  auto url = file->find("url");
  if (name == file->end() || !name->is_string() || url == file->end() || !url->is_string())
    return {std::nullopt, "server returned no file"};
  UploadedArtifact artifact;
  artifact.name = name->get<std::string>();
  artifact.url = url->get<std::string>();
  artifact.owner = textMember(*file, "owner");
  if (auto size = file->find("size"); size != file->end() && size->is_number_unsigned())
    artifact.size = size->get<std::uint64_t>();
  return {std::move(artifact), {}};
}

UploadOutcome uploadArtifactPaths(const std::string& room, const std::vector<std::string>& paths,
                                  const std::string& from, UploadContext& context) {
  if (isBlank(room)) return {std::nullopt, kNoRoomError};
  UploadSummary summary;
  if (paths.empty()) {
    summary.failed.push_back(kNoPathsError);
    return {std::move(summary), {}};
  }
  for (const std::string& path : paths) {
    fs::path p = fromUtf8(path);
    std::error_code ec;
    fs::file_status status = fs::status(p, ec);  // links followed
    OneUpload outcome;
    if (!ec && fs::is_regular_file(status)) {
      std::string own = ownName(p);
      outcome = uploadFile(p, own.empty() ? "attachment" : own, path, room, from, context);
    } else if (!ec && fs::is_directory(status)) {
      outcome = uploadFolder(p, path, room, from, context);
    } else {
      outcome.failure = "Skipped " + path;
    }
    if (outcome.file)
      summary.files.push_back(std::move(*outcome.file));
    else
      summary.failed.push_back(std::move(outcome.failure));
  }
  summary.ok = !summary.files.empty();
  return {std::move(summary), {}};
}

}  // namespace brisel::artifacts
