#include "native/platform/child_process.hpp"

#include <windows.h>

#include <algorithm>

namespace brisel::platform {
namespace {

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

std::string systemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n ? std::wstring(buffer, n) : L"";
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  if (text.empty()) return "System error " + std::to_string(code) + ".";
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// One argument quoted by the rules the C runtime uses to split a command line.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == arg.size()) {
      line.append(backslashes * 2, L'\\');
      break;
    }
    if (arg[i] == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
      line += L'"';
    } else {
      line.append(backslashes, L'\\');
      line += arg[i];
    }
  }
  line += L'"';
}

bool isBatchFile(const std::filesystem::path& program) {
  std::wstring ext = program.extension().native();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](wchar_t c) { return static_cast<wchar_t>(towlower(c)); });
  return ext == L".bat" || ext == L".cmd";
}

class WindowsChild : public ChildProcess {
 public:
  WindowsChild(HANDLE process, DWORD pid) : process_(process), pid_(pid) {}
  ~WindowsChild() override { CloseHandle(process_); }
  long pid() const override { return static_cast<long>(pid_); }
  void terminateAndWait() override {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
  }

 private:
  HANDLE process_;
  DWORD pid_;
};

}  // namespace

ChildStart startChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& workingFolder) {
  ChildStart result;
  std::wstring application = program.native();
  std::wstring line;
  if (isBatchFile(program)) {
    // cmd.exe re-parses its line with its own rules, which no quoting can make safe for every
    // argument: arguments holding its special characters are refused.
    for (const std::string& a : args) {
      if (a.find_first_of("\"%!^&|<>()\r\n") != std::string::npos) {
        result.error = "The game's arguments cannot be passed safely to a batch file.";
        return result;
      }
    }
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    application = std::wstring(system) + L"\\cmd.exe";
    line = L"cmd.exe /d /c \"";
    std::wstring inner;
    appendQuoted(inner, program.native());
    for (const std::string& a : args) appendQuoted(inner, wide(a));
    line += inner + L"\"";
  } else {
    appendQuoted(line, program.native());
    for (const std::string& a : args) appendQuoted(line, wide(a));
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION info{};
  std::wstring folder = workingFolder.native();
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, nullptr,
                      folder.c_str(), &startup, &info)) {
    result.error = systemErrorText(GetLastError());
    return result;
  }
  CloseHandle(info.hThread);
  result.child = std::make_unique<WindowsChild>(info.hProcess, info.dwProcessId);
  return result;
}

RunResult runAndWait(const std::string& program, const std::vector<std::string>& args) {
  RunResult result;
  std::wstring line;
  appendQuoted(line, wide(program));
  for (const std::string& a : args) appendQuoted(line, wide(a));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                      nullptr, nullptr, &startup, &info)) {
    result.error = systemErrorText(GetLastError());
    return result;
  }
  result.started = true;
  CloseHandle(info.hThread);
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(info.hProcess, &code)) result.exitCode = static_cast<int>(code);
  CloseHandle(info.hProcess);
  return result;
}

}  // namespace brisel::platform
