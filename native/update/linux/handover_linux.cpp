// The Linux hand-over: a detached sh script finishes the update once this process has exited.
#include "native/update/handover_scripts.hpp"
#include "native/update/install.hpp"

#include "native/platform/process.hpp"

#include <fstream>
#include <system_error>

namespace brisel::update {
namespace fs = std::filesystem;
namespace {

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
    delay = std::chrono::milliseconds(1500);
  } else {
    std::error_code ec;
    const fs::path staged = context.workFolder / "brisel";
    fs::copy_file(package.file, staged, fs::copy_options::overwrite_existing, ec);
    if (ec) return {{}, ec.message(), {}};
    fs::path running = context.executable;
    if (running.empty()) {
      running = fs::read_symlink("/proc/self/exe", ec);
      if (ec) return {{}, ec.message(), {}};
    }
    if (running.parent_path().empty() || !fs::is_directory(running.parent_path(), ec))
      return {{}, "Could not find the Brisel install folder.", {}};
    text = linuxSwapScript(context.processId, staged.string(), running.string(), context.restartArguments, log.string());
    answer = "Updating Brisel to " + package.version + ". The app will restart.";
    delay = std::chrono::milliseconds(600);
  }
  if (std::string error = writeFile(script, text); !error.empty()) return {{}, error, {}};
  platform::ProcessResult started = platform::startDetached({"/bin/sh", script.string()});
  if (!started.process) return {{}, started.error, {}};
  return {answer, {}, delay};
}

}  // namespace brisel::update
