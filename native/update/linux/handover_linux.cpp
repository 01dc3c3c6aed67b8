// The Linux hand-over: a detached sh script finishes the update once this process has exited.
#include "native/update/handover_scripts.hpp"
#include "native/update/install.hpp"

#include "native/platform/process.hpp"

#include <fstream>
#include <system_error>

namespace brisel::update {
namespace fs = std::filesystem;
namespace {

// How long this process stays up after answering. The shell posts the answer to its event loop
// as soon as the command returns (microseconds after this wait starts) and sends it to the page
// from there; the exit request then queues behind it on the same loop. 20 ms is a thousand times
// that trip; a longer wait only keeps the user from the new version (a plain restart of the app
// takes about 60 ms). The Windows hand-over keeps that system's fixed 0.6 s and 1.5 s.
constexpr std::chrono::milliseconds kExitAfterAnswer{20};

std::string writeFile(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) return "Could not write " + file.string() + ".";
  return {};
}

}  // namespace

HandOver handOverUpdate(const VerifiedPackage& package, InstallContext& context) {
  const fs::path script = context.workFolder / "update-brisel.sh";
  const fs::path log = context.workFolder / "update-brisel.log";
  std::string text;
  std::string answer;
  std::chrono::milliseconds delay{0};
  if (package.installer) {
    text = linuxInstallerScript(context.processId, package.file.string(), log.string());
    answer = "Updating Brisel to " + package.version + ". Brisel will close and reopen automatically.";
    delay = kExitAfterAnswer;
  } else {
    std::error_code ec;
    fs::path running = context.executable;
    if (running.empty()) {
      running = fs::read_symlink("/proc/self/exe", ec);
      if (ec) return {{}, ec.message(), {}};
    }
    if (running.parent_path().empty() || !fs::is_directory(running.parent_path(), ec))
      return {{}, "Could not find the Brisel install folder.", {}};
    // The script copies the verified download itself, beside the running program and while this
    // process winds down: no staged copy of our own to wait for first.
    text = linuxSwapScript(context.processId, package.file.string(), running.string(), context.restartArguments,
                           log.string());
    answer = "Updating Brisel to " + package.version + ". The app will restart.";
    delay = kExitAfterAnswer;
  }
  if (std::string error = writeFile(script, text); !error.empty()) return {{}, error, {}};
  platform::ProcessResult started = platform::startDetached({"/bin/sh", script.string()});
  if (!started.process) return {{}, started.error, {}};
  return {answer, {}, delay};
}

}  // namespace brisel::update
