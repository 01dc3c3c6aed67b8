#include "native/update/install.hpp"

#include "native/net/server_connection.hpp"
#include "native/net/sha256.hpp"
#include "native/platform/app_folders.hpp"
#include "native/update/version.hpp"

#include <system_error>
#include <thread>

namespace brisel::update {
namespace fs = std::filesystem;
namespace {

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// A scheme: letters, digits, "+", "-", "." after a first letter, then "://".
bool hasScheme(std::string_view url) {
  std::size_t colon = url.find("://");
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!((url[0] >= 'a' && url[0] <= 'z') || (url[0] >= 'A' && url[0] <= 'Z'))) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    char c = url[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

fs::path partialFileOf(const fs::path& target) {
  std::string name;
  try {
    name = target.filename().string();
  } catch (const std::exception&) {
    name.clear();
  }
  return target.parent_path() / ((name.empty() ? std::string("brisel-download") : name) + ".part");
}

void waitFor(InstallContext& context, std::chrono::milliseconds time) {
  if (context.wait) context.wait(time);
  else std::this_thread::sleep_for(time);
}

// One attempt; "" when the target now holds the verified package.
std::string attemptDownload(const std::string& url, const AppPackage& package, const fs::path& part,
                            const fs::path& target, InstallContext& context) {
  net::HttpRequest request = net::serverRequest(url, context.source.inviteToken);
  request.timeout = context.packageTimeout;
  net::Sha256 digest;  // fed as the bytes are written, so the file is not read a second time
  net::DownloadOptions options;
  options.digest = &digest;
  options.keepPartialFile = true;
  net::HttpResult result = context.source.http.downloadToFile(request, part, options);
  if (std::string failure = result.failure(); !failure.empty()) return failure;
  if (package.size) {
    if (result.received != *package.size)
      return "download ended early from " + url + ": got " + std::to_string(result.received) + " of " +
             std::to_string(*package.size) + " bytes";
    std::error_code ec;
    std::uintmax_t length = fs::file_size(part, ec);
    if (ec) return ec.message();
    if (length != *package.size)
      return "Update download size mismatch: expected " + std::to_string(*package.size) + ", got " +
             std::to_string(length) + ".";
  }
  if (!equalIgnoringAsciiCase(digest.hexDigest(), *package.sha256)) return "Update download checksum mismatch.";
  std::error_code ec;
  fs::rename(part, target, ec);
  if (ec) return ec.message();
  return {};
}

}  // namespace

fs::path defaultWorkFolder() {
  return platform::systemTempFolder() / "brisel-update";
}

PackageAddress packageAddress(std::string_view url, std::string_view base) {
  url = trimmedAsciiSpace(url);
  if (url.empty()) return {{}, "Update manifest package URL is empty."};
  if (url.rfind("https://", 0) == 0) return {std::string(url), {}};
  if (hasScheme(url) || startsWithIgnoringCase(url, "https://") || url.rfind("//", 0) == 0)
    return {{}, "The update package address " + std::string(url) + " is refused: only https:// addresses are downloaded."};
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  while (!url.empty() && url.front() == '/') url.remove_prefix(1);
  return {std::string(base) + "/" + std::string(url), {}};
}

std::string downloadVerified(const std::string& url, const AppPackage& package, const fs::path& target,
                             InstallContext& context) {
  const fs::path part = partialFileOf(target);
  std::string lastError;
  for (int n = 1; n <= kDownloadAttempts; ++n) {
    std::error_code ignored;
    fs::remove(part, ignored);
    fs::remove(target, ignored);
    context.diagnostics << "[update] downloading package attempt " << n << "/" << kDownloadAttempts << " from " << url
                        << "\n"
                        << std::flush;
    std::string error = attemptDownload(url, package, part, target, context);
    if (error.empty()) {
      context.diagnostics << "[update] verified package from " << url << "\n" << std::flush;
      return {};
    }
    lastError = error;
    context.diagnostics << "[update] package download attempt " << n << "/" << kDownloadAttempts
                        << " failed: " << error << "\n"
                        << std::flush;
    waitFor(context, context.retryWaitBase * n);
  }
  std::error_code ignored;
  fs::remove(part, ignored);
  return "Update download failed after retries. Last error: " + (lastError.empty() ? std::string("connection failed") : lastError);
}

InstallResult installUpdate(InstallContext& context) {
  std::error_code ec;
  fs::create_directories(context.workFolder, ec);
  if (ec) return {{}, ec.message()};
  if (std::string problem = claimWorkFolder(context.workFolder); !problem.empty()) return {{}, problem};

  ManifestFetch fetch = fetchAppManifest(context.source);
  if (!fetch.manifest) return {{}, fetch.error};
  const AppManifest& manifest = *fetch.manifest;
  const AppPackage* package = manifest.package(context.platformKey);
  if (!package || compareVersions(manifest.version, kCurrentVersion) <= 0) return {std::string(kUpToDate), {}};

  PackageAddress address = packageAddress(package->url, fetch.base);
  if (!address.error.empty()) return {{}, address.error};
  // Nothing is downloaded, let alone started, without a digest to hold it against.
  if (!package->sha256)
    return {{}, "The update manifest gives no sha256 digest for the package " + address.url + ", so it is not installed."};

  VerifiedPackage verified;
  verified.installer = package->isInstaller();
  verified.file = context.workFolder / (verified.installer ? "brisel-update-installer.exe" : "brisel-update-package.bin");
  verified.version = manifest.version;
  verified.base = fetch.base;
  if (std::string error = downloadVerified(address.url, *package, verified.file, context); !error.empty())
    return {{}, error};

  HandOver handOver = handOverUpdate(verified, context);
  if (!handOver.error.empty()) return {{}, handOver.error};
  std::thread([delay = handOver.exitDelay, exit = context.requestExit] {
    std::this_thread::sleep_for(delay);
    if (exit) exit();
  }).detach();
  return {handOver.answer, {}};
}

}  // namespace brisel::update
