#include "native/artifacts/file_picker.hpp"

#include "native/games/game_text.hpp"
#include "native/platform/windows/windows_text.hpp"

#include <windows.h>

#include <thread>

namespace brisel::artifacts {
namespace {

std::string readAll(HANDLE pipe) {
  std::string out;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
  return out;
}

}  // namespace

PickOutcome pickWithPowerShell() {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0) || !CreatePipe(&errRead, &errWrite, &inherit, 0))
    return {std::nullopt, platform::windowsErrorText(GetLastError())};
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

  // The script holds no double quote, so one pair of quotes carries it as one argument.
  std::wstring line = L"powershell -NoProfile -STA -Command \"" + platform::wideFromUtf8(powerShellPickerScript()) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION info{};
  BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, nullptr,
                                nullptr, &startup, &info);
  DWORD startError = started ? 0 : GetLastError();
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (!started) {
    CloseHandle(outRead);
    CloseHandle(errRead);
    return {std::nullopt, platform::windowsErrorText(startError)};
  }
  CloseHandle(info.hThread);
  // Both streams are drained at once, so a full error pipe can never stall the dialog's output.
  std::string errors;
  std::thread errorReader([&] { errors = readAll(errRead); });
  std::string output = readAll(outRead);
  errorReader.join();
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  CloseHandle(outRead);
  CloseHandle(errRead);
  if (code != 0) return {std::nullopt, std::string(games::trimWhiteSpace(games::lossyUtf8(errors)))};
  return {pickerOutputPaths(output), {}};
}

}  // namespace brisel::artifacts
