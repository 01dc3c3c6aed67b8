#pragma once
// The texts of the processes that finish an update after this program has exited. Pure
// functions, so both systems' scripts are checked on any host.
#include <string>
#include <string_view>
#include <vector>

namespace brisel::update {

// "/S /UPDATE /NS /R": silent, update mode, no shortcuts, restart the app when done.
inline constexpr std::string_view kInstallerArguments = "/S /UPDATE /NS /R";

// `text` between single quotes with every single quote inside doubled (PowerShell).
std::string powerShellQuoted(std::string_view text);

// Windows: waits for process `pid` to end, then starts the installer elevated with `arguments`
// and waits for it; exits with the installer's code unless that is 0 or 3010.
std::string installerHandOverScript(long pid, std::string_view installer, std::string_view arguments);

// Windows: the paths of the executable swap (UTF-8).
struct ExecutableSwapPaths {
  std::string installFolder;     // D
  std::string stagedExecutable;  // S
  std::string runningExecutable; // X
  std::string stagedIcon;        // T
  std::string installedIcon;     // I
};

// "update-brisel.cmd": twenty lines, each ending with a line feed; paths written unchanged
// between double quotes.
std::string executableSwapBatch(const ExecutableSwapPaths& paths);

// `text` between single quotes, every single quote written as '\'' (POSIX sh).
std::string shQuoted(std::string_view text);

// Linux: the swap as a POSIX sh script. Copies `staged` beside `running` and keeps the previous
// executable as `running` + ".previous" while process `pid` winds down; once that has ended
// (looked for every 10 ms), renames the copy into place (so the path always names a whole
// executable) and starts it; removes the previous executable once the new one has stayed up for
// a second. When the copy fails or the new version does not stay up, the previous one is
// put back and started again, and the failure is written to standard error and appended to
// `log`; the script then exits 1.
std::string linuxSwapScript(long pid, std::string_view staged, std::string_view running,
                            const std::vector<std::string>& restartArguments, std::string_view log);

// Linux: waits for process `pid` to end, then runs the downloaded installer with the installer
// arguments; 0 and 3010 count as success, any other code is reported (standard error and `log`)
// and becomes the script's exit code.
std::string linuxInstallerScript(long pid, std::string_view installer, std::string_view log);

}  // namespace brisel::update
