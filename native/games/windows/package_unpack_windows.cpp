#include "native/games/package_archive.hpp"
#include "native/games/game_paths.hpp"
#include "native/platform/child_process.hpp"

#include <windows.h>

namespace brisel::games {
namespace {

// Inside a single-quoted PowerShell string only the quote itself needs doubling.
std::string singleQuoted(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

// The system's own PowerShell by its full path: a bare name would also be looked up in the
// current folder and the program's folder first, where anyone could have left a powershell.exe.
std::filesystem::path systemPowerShell() {
  wchar_t system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  return std::filesystem::path(std::wstring(system, n)) / "WindowsPowerShell" / "v1.0" / "powershell.exe";
}

}  // namespace

UnpackResult unpackPackage(const std::filesystem::path& archive, const std::filesystem::path& installFolder,
                           std::string_view) {
  // Expand-Archive is given only archives whose every entry stays inside the install folder.
  PackagePlan plan = planPackage(archive);
  if (!plan.ok()) return UnpackResult{false, kExtractFailed, plan.problem};
  // One separator throughout, whatever mix of "/" and "\\" the caller's path was built from.
  const std::string archiveText = pathText(std::filesystem::path(archive).make_preferred());
  const std::string folderText = pathText(std::filesystem::path(installFolder).make_preferred());
  std::string command = "Expand-Archive -LiteralPath '" + singleQuoted(archiveText) + "' -DestinationPath '" +
                        singleQuoted(folderText) + "' -Force";
  platform::RunResult run = platform::runAndWait(pathText(systemPowerShell()),
                                                 {"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", command});
  if (!run.started) return UnpackResult{false, run.error, run.error};
  if (run.exitCode != 0) return UnpackResult{false, kExtractFailed, "Expand-Archive exited with " + std::to_string(run.exitCode)};
  return UnpackResult{true, {}, {}};
}

}  // namespace brisel::games
