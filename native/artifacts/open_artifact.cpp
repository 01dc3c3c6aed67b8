#include "native/artifacts/open_artifact.hpp"

#include "native/artifacts/safe_name.hpp"

#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace brisel::artifacts {
namespace {

bool startsWithServerBase(const std::string& url, const std::string& base) {
  return !base.empty() && url.size() > base.size() && url.compare(0, base.size(), base) == 0 && url[base.size()] == '/';
}

void downloadAndOpen(const std::string& url, const fs::path& copy, const OpenContext& context) {
  const std::string& base = context.server.base();
  // The invite token and the session are for the Brisel server only: an address elsewhere gets
  // neither.
  net::HttpRequest request = startsWithServerBase(url, base) ? context.server.request(url) : net::HttpRequest{url, {}, {}};
  request.timeout = context.downloadLimit;
  net::DownloadOptions options;
  options.keepPartialFile = true;  // what arrived stays, as the answer already named the file
  net::HttpResult result = context.server.http().downloadToFile(request, copy, options);
  std::error_code ec;
  if (!result.failure().empty() || !fs::is_regular_file(copy, ec)) return;
  if (context.open)
    context.open(copy);
  else
    openFileWithSystem(copy);
}

}  // namespace

fs::path localCopyPath(const fs::path& tempFolder, std::chrono::system_clock::time_point now, const std::string& name) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::string file = std::to_string(ms) + "-" + safeFileName(name);
  return tempFolder / "brisel-artifacts" / fs::path(std::u8string(file.begin(), file.end()));
}

OpenOutcome openArtifact(const std::string& url, const std::string& name, const OpenContext& context) {
  fs::path folder = context.tempFolder / "brisel-artifacts";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return {{}, folder.string() + ": " + ec.message()};
  auto now = context.now();
  if (now.time_since_epoch().count() < 0) return {{}, "The system clock is set before 1970-01-01 00:00:00 UTC."};
  fs::path copy = localCopyPath(context.tempFolder, now, name);
  std::thread([url, copy, context] {
    try {
      downloadAndOpen(url, copy, context);
    } catch (...) {
      // Nothing on this thread reports back to the page.
    }
  }).detach();
  return {copy, {}};
}

}  // namespace brisel::artifacts
