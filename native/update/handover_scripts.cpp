#include "native/update/handover_scripts.hpp"

namespace brisel::update {
namespace {

std::string quotedPath(std::string_view path) { return "\"" + std::string(path) + "\""; }

// Shared by both Linux scripts: the failure report and the test for the old process. A zombie
// counts as gone (its parent may not have reaped it yet); the test forks nothing, so it can be
// asked often.
std::string linuxPrologue(std::string_view log) {
  std::string s;
  s += "#!/bin/sh\n";
  s += "# Finishes a Brisel update once the running Brisel has exited.\n";
  s += "log=" + shQuoted(log) + "\n";
  s += "report() { echo \"Brisel update failed: $1\" >&2; echo \"Brisel update failed: $1\" >>\"$log\"; }\n";
  s += "alive() { { read -r stat <\"/proc/$1/stat\"; } 2>/dev/null || return 1; stat=${stat##*) }; "
       "[ \"${stat%% *}\" != Z ]; }\n";
  return s;
}

// Waits for process `pid` to end, looking every 10 ms: the new version starts as soon as it may.
std::string waitForExit(long pid) { return "while alive " + std::to_string(pid) + "; do sleep 0.01; done\n"; }

}  // namespace

std::string powerShellQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::string installerHandOverScript(long pid, std::string_view installer, std::string_view arguments) {
  return "$ErrorActionPreference = 'Stop'; while (Get-Process -Id " + std::to_string(pid) +
         " -ErrorAction SilentlyContinue) { Start-Sleep -Milliseconds 250 }; $p = Start-Process -FilePath " +
         powerShellQuoted(installer) + " -ArgumentList " + powerShellQuoted(arguments) +
         " -Verb RunAs -Wait -PassThru; if ($p.ExitCode -ne 0 -and $p.ExitCode -ne 3010) { exit $p.ExitCode }";
}

std::string executableSwapBatch(const ExecutableSwapPaths& p) {
  const std::vector<std::string> lines = {
      "@echo off",
      "title Brisel Updater",
      "echo Updating Brisel...",
      "timeout /t 1 /nobreak >nul",
      "taskkill /IM Brisel.exe /F >nul 2>nul",
      "mkdir " + quotedPath(p.installFolder) + " >nul 2>nul",
      ":copy_exe",
      "for /L %%I in (1,1,30) do (",
      "  copy /Y " + quotedPath(p.stagedExecutable) + " " + quotedPath(p.runningExecutable) + " >nul 2>nul",
      "  if not errorlevel 1 goto copied_exe",
      "  timeout /t 1 /nobreak >nul",
      ")",
      "echo Brisel could not copy the update.",
      "pause",
      "exit /b 1",
      ":copied_exe",
      "copy /Y " + quotedPath(p.stagedIcon) + " " + quotedPath(p.installedIcon) + " >nul 2>nul",
      "attrib +h " + quotedPath(p.installedIcon) + " >nul 2>nul",
      "start \"\" " + quotedPath(p.runningExecutable),
      "exit /b 0",
  };
  std::string script;
  for (const std::string& line : lines) script += line + "\n";
  return script;
}

std::string shQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::string linuxSwapScript(long pid, std::string_view staged, std::string_view running,
                            const std::vector<std::string>& restartArguments, std::string_view log) {
  std::string arguments;
  for (const std::string& a : restartArguments) arguments += " " + shQuoted(a);
  std::string s = linuxPrologue(log);
  s += "target=" + shQuoted(running) + "\n";
  s += "staged=" + shQuoted(staged) + "\n";
  s += "incoming=\"$target.incoming\"\n";
  s += "previous=\"$target.previous\"\n";
  s += "restart_previous() { [ -e \"$previous\" ] && mv -f \"$previous\" \"$target\"; \"$target\"" + arguments + " & }\n";
  // Before the rename the target is still the running version: it is started again as it is.
  s += "give_up() { report \"$1; the previous version was started again.\"; \"$target\"" + arguments + " & exit 1; }\n";
  // The copy and the backup are made while the running version is still winding down, so only
  // the rename and the start are left once it has gone. The new file is written beside the
  // target: the rename into place is then atomic, and the target never names a half-copied
  // program.
  s += "failed=\n";
  s += "if ! { rm -f \"$incoming\" && cp \"$staged\" \"$incoming\" && chmod 755 \"$incoming\"; }; then\n";
  s += "  rm -f \"$incoming\" 2>/dev/null\n";
  s += "  failed=\"the new version could not be copied to $incoming\"\n";
  s += "else\n";
  s += "  rm -f \"$previous\"\n";
  s += "  if ! { ln \"$target\" \"$previous\" 2>/dev/null || cp -p \"$target\" \"$previous\"; }; then\n";
  s += "    rm -f \"$incoming\"\n";
  s += "    failed=\"the previous version could not be kept as $previous\"\n";
  s += "  fi\n";
  s += "fi\n";
  s += waitForExit(pid);
  s += "[ -z \"$failed\" ] || give_up \"$failed\"\n";
  s += "if ! mv -f \"$incoming\" \"$target\"; then\n";
  s += "  rm -f \"$incoming\" \"$previous\"\n";
  s += "  give_up \"the new version could not be moved to $target\"\n";
  s += "fi\n";
  s += "\"$target\"" + arguments + " &\n";
  s += "started=$!\n";
  // Started means still up a second later; only then is the previous version let go.
  s += "sleep 1\n";
  s += "if alive \"$started\"; then rm -f \"$previous\"; exit 0; fi\n";
  s += "report \"the new version did not start; the previous version was put back and started again.\"\n";
  s += "restart_previous\n";
  s += "exit 1\n";
  return s;
}

std::string linuxInstallerScript(long pid, std::string_view installer, std::string_view log) {
  std::string s = linuxPrologue(log);
  s += waitForExit(pid);
  s += "installer=" + shQuoted(installer) + "\n";
  s += "chmod 755 \"$installer\" || { report \"the installer $installer could not be made runnable.\"; exit 1; }\n";
  s += "\"$installer\" " + std::string(kInstallerArguments) + "\n";
  s += "code=$?\n";
  s += "if [ \"$code\" -ne 0 ] && [ \"$code\" -ne 3010 ]; then report \"the installer ended with code $code.\"; exit \"$code\"; fi\n";
  s += "exit 0\n";
  return s;
}

}  // namespace brisel::update
