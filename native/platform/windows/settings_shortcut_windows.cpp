#include "native/platform/settings_shortcut.hpp"

#include <windows.h>

namespace brisel::platform {

std::vector<std::string> settingsCommandLine(const std::string& kind) {
  return {"cmd", "/C", "start", "", windowsSettingsPage(kind)};
}

namespace {

std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string systemErrorText(DWORD code) {
  char* buffer = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
  std::string text = n ? std::string(buffer, n) : "error " + std::to_string(code);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

OpenResult openSettingsPage(const std::string& kind) {
  // The empty quoted argument is the window title that "start" expects before the address.
  std::wstring commandLine = L"cmd /C start \"\" " + widen(windowsSettingsPage(kind));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &info))
    return {false, systemErrorText(GetLastError())};
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return {true, "Opened Windows Settings."};
}

}  // namespace brisel::platform
