// The Windows hand-over: the installer through hidden PowerShell, or the executable swap through
// "update-brisel.cmd" in a console window of its own.
#include "native/update/handover_scripts.hpp"
#include "native/update/install.hpp"

#include "native/net/server_connection.hpp"
#include "native/platform/windows/windows_text.hpp"

#include <windows.h>

#include <fstream>
#include <optional>
#include <system_error>

namespace brisel::update {
namespace fs = std::filesystem;
namespace {

std::string utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Starts `line` (a whole command line) without waiting for it; "" or the system's text.
std::string startCommandLine(std::wstring line, DWORD flags) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags | CREATE_UNICODE_ENVIRONMENT, nullptr,
                      nullptr, &startup, &info))
    return platform::windowsErrorText(GetLastError());
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return {};
}

std::optional<fs::path> runningExecutable() {
  std::wstring buffer(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  if (length == 0 || length >= buffer.size()) return std::nullopt;
  buffer.resize(length);
  return fs::path(buffer);
}

}  // namespace

HandOver handOverUpdate(const VerifiedPackage& package, InstallContext& context) {
  if (package.installer) {
    const std::string script =
        installerHandOverScript(context.processId, utf8Of(package.file), std::string(kInstallerArguments));
    std::wstring line = L"powershell.exe -NoProfile -WindowStyle Hidden -ExecutionPolicy Bypass -Command " +
                        platform::quotedCommandArgument(platform::wideFromUtf8(script));
    if (std::string error = startCommandLine(line, CREATE_NO_WINDOW); !error.empty()) return {{}, error, {}};
    return {"Updating Brisel to " + package.version + ". Brisel will close and reopen automatically.", {},
            std::chrono::milliseconds(1500)};
  }

  std::error_code ec;
  const fs::path stagedExe = context.workFolder / "Brisel.exe";
  const fs::path stagedIcon = context.workFolder / "Brisel.ico";
  fs::copy_file(package.file, stagedExe, fs::copy_options::overwrite_existing, ec);
  if (ec) return {{}, ec.message(), {}};

  net::HttpRequest iconRequest = net::serverRequest(package.base + "/brisel.ico", context.source.inviteToken);
  iconRequest.timeout = context.iconTimeout;
  net::HttpResult icon = context.source.http.downloadToFile(iconRequest, stagedIcon);
  if (std::string failure = icon.failure(); !failure.empty()) return {{}, failure, {}};

  fs::path running = context.executable;
  if (running.empty()) {
    std::optional<fs::path> found = runningExecutable();
    if (!found) return {{}, platform::windowsErrorText(GetLastError()), {}};
    running = *found;
  }
  const fs::path folder = running.parent_path();
  if (folder.empty()) return {{}, "Could not find the Brisel install folder.", {}};

  ExecutableSwapPaths paths{utf8Of(folder), utf8Of(stagedExe), utf8Of(running), utf8Of(stagedIcon),
                            utf8Of(folder / "Brisel.ico")};
  const fs::path script = context.workFolder / "update-brisel.cmd";
  {
    std::ofstream out(script, std::ios::binary | std::ios::trunc);
    out << executableSwapBatch(paths);
    out.close();
    if (!out) return {{}, "Could not write " + utf8Of(script) + ".", {}};
  }
  std::wstring line = L"cmd /C start \"Brisel Updater\" " + platform::quotedCommandArgument(script.native());
  if (std::string error = startCommandLine(line, 0); !error.empty()) return {{}, error, {}};
  return {"Updating Brisel to " + package.version + ". The app will restart.", {}, std::chrono::milliseconds(600)};
}

}  // namespace brisel::update
