#include "native/platform/child_process.hpp"

#include "native/platform/windows/windows_text.hpp"

#include <windows.h>

#include <algorithm>

namespace brisel::platform {
namespace {

// One argument added to a command line, in quotes only where the C runtime's splitting needs them.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  const bool plain = !arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos;
  line += plain ? arg : quotedCommandArgument(arg);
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
  bool hasExited() const override { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }

 private:
  HANDLE process_;
  DWORD pid_;
};

}  // namespace

// An inheritable handle for a child's standard stream; INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE inheritableFile(const wchar_t* path, DWORD access, DWORD creation) {
  SECURITY_ATTRIBUTES security{};
  security.nLength = sizeof security;
  security.bInheritHandle = TRUE;
  return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, &security, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

ChildStart startChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& workingFolder, const std::filesystem::path& outputFile) {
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
    for (const std::string& a : args) appendQuoted(inner, wideFromUtf8(a));
    line += inner + L"\"";
  } else {
    appendQuoted(line, program.native());
    for (const std::string& a : args) appendQuoted(line, wideFromUtf8(a));
  }

  // No input; output to the log file or nowhere.
  HANDLE input = inheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE output = INVALID_HANDLE_VALUE;
  if (!outputFile.empty()) output = inheritableFile(outputFile.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
  if (output == INVALID_HANDLE_VALUE) output = inheritableFile(L"NUL", GENERIC_WRITE, OPEN_EXISTING);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  startup.wShowWindow = SW_SHOWNORMAL;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION info{};
  std::wstring folder = workingFolder.native();
  BOOL started = CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                nullptr, folder.c_str(), &startup, &info);
  DWORD failure = started ? 0 : GetLastError();
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
  if (!started) {
    result.error = windowsErrorText(failure);
    result.notExecutable = failure == ERROR_BAD_EXE_FORMAT || failure == ERROR_ACCESS_DENIED;
    return result;
  }
  CloseHandle(info.hThread);
  result.child = std::make_unique<WindowsChild>(info.hProcess, info.dwProcessId);
  return result;
}

RunResult runAndWait(const std::string& program, const std::vector<std::string>& args) {
  RunResult result;
  std::wstring line;
  appendQuoted(line, wideFromUtf8(program));
  for (const std::string& a : args) appendQuoted(line, wideFromUtf8(a));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                      nullptr, nullptr, &startup, &info)) {
    result.error = windowsErrorText(GetLastError());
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
