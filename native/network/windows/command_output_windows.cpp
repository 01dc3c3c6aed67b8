#include "native/network/system_identity.hpp"

#include "native/platform/windows/windows_text.hpp"

#include <windows.h>

namespace brisel::network {

CommandOutput runForOutput(const std::string& program, const std::vector<std::string>& args,
                           std::chrono::milliseconds timeout) {
  CommandOutput result;
  // Our callers pass plain words; quoting is kept simple on purpose.
  std::wstring line = platform::wideFromUtf8(program);
  for (const std::string& a : args) line += L" " + platform::wideFromUtf8(a);

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return result;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = nullptr;
  startup.hStdInput = nullptr;
  PROCESS_INFORMATION info{};
  BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &info);
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return result;
  }
  result.started = true;
  CloseHandle(info.hThread);

  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeout.count());
  bool timedOut = false;
  while (true) {
    DWORD available = 0;
    if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) break;  // the child closed it
    if (available > 0) {
      char buffer[4096];
      DWORD got = 0;
      if (!ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
      result.out.append(buffer, got);
      continue;
    }
    if (GetTickCount64() >= end) {
      timedOut = true;
      break;
    }
    if (WaitForSingleObject(info.hProcess, 20) == WAIT_OBJECT_0) {
      // Exited: read what is left in the pipe, then stop.
      while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        char buffer[4096];
        DWORD got = 0;
        if (!ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
        result.out.append(buffer, got);
      }
      break;
    }
  }
  CloseHandle(readEnd);
  if (timedOut) TerminateProcess(info.hProcess, 1);
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  result.succeeded = !timedOut && code == 0;
  return result;
}

}  // namespace brisel::network
