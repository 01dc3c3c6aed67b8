#pragma once
// Installing the newest version: the manifest, the verified download with its retries, and the
// hand-over to a process that replaces this program once it has exited.
#include "native/update/channels.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace brisel::update {

inline constexpr int kDownloadAttempts = 4;
inline constexpr std::string_view kUpToDate = "Up to date";

struct InstallContext {
  InstallContext(UpdateSource source, std::string platformKey, std::filesystem::path workFolder,
                 std::ostream& diagnostics)
      : source(std::move(source)),
        platformKey(std::move(platformKey)),
        workFolder(std::move(workFolder)),
        diagnostics(diagnostics) {}

  UpdateSource source;
  std::string platformKey;
  std::filesystem::path workFolder;  // "brisel-update" in the temporary folder
  std::ostream& diagnostics;         // the "[update] " progress lines
  // Waits after a failed attempt n are n times this.
  std::chrono::milliseconds retryWaitBase{400};
  std::function<void(std::chrono::milliseconds)> wait;  // empty: sleep
  std::chrono::milliseconds packageTimeout{180000};
  std::chrono::milliseconds iconTimeout{120000};
  // The hand-over: this process, its executable (empty: the running one) and the arguments the
  // new version is started with.
  long processId = 0;
  std::filesystem::path executable;
  std::vector<std::string> restartArguments;
  // Asks the application to exit with code 0; called from a short-lived thread once the answer
  // has had time to reach the page.
  std::function<void()> requestExit;
};

struct InstallResult {
  std::string answer;  // "Up to date" or "Updating Brisel to ..."
  std::string error;
};

InstallResult installUpdate(InstallContext& context);

// The package address: `url` trimmed; "https://" addresses as they are; any other absolute
// address refused; otherwise the base and the path joined with one "/". Sets `error` instead.
struct PackageAddress {
  std::string url;
  std::string error;
};
PackageAddress packageAddress(std::string_view url, std::string_view base);

// Up to four attempts, each into target + ".part" then renamed to `target`; size (when given)
// and SHA-256 checked before the rename. Answers "" or the retry summary.
std::string downloadVerified(const std::string& url, const AppPackage& package, const std::filesystem::path& target,
                             InstallContext& context);

// "brisel-update" in the system's temporary folder.
std::filesystem::path defaultWorkFolder();

// Makes sure the created work folder is this user's alone (on Linux: a real folder, owned by this
// user, closed to others); answers "" or what is wrong with it.
std::string claimWorkFolder(const std::filesystem::path& folder);

// What the hand-over of this system needs (handover_<system>.cpp).
struct VerifiedPackage {
  std::filesystem::path file;  // the download target
  bool installer = false;
  std::string version;
  std::string base;  // the channel it came from
};
struct HandOver {
  std::string answer;  // the command's answer once the hand-over runs
  std::string error;
  std::chrono::milliseconds exitDelay{0};
};
HandOver handOverUpdate(const VerifiedPackage& package, InstallContext& context);

}  // namespace brisel::update
