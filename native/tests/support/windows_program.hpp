#pragma once
// Running a program from a Windows test: an argument list quoted the way the C runtime splits
// it, an optional working folder and environment changes, both output streams collected.
#include <windows.h>

#include <cwchar>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace brisel::testsupport {

inline std::wstring widen(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// The test's own quoting, written from the C runtime's rules independently of the code under test.
inline std::wstring quoteArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

struct ProgramOutput {
  int exitCode = -1;
  std::string out, err;
};

// `env` entries "NAME=VALUE" set variables, "NAME=" removes them.
inline ProgramOutput runWindowsProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                                       const std::filesystem::path& folder = {}) {
  ProgramOutput result;
  std::wstring line;
  for (const std::string& a : argv) line += (line.empty() ? L"" : L" ") + quoteArgument(widen(a));

  // The environment block: this process's, with the changes applied.
  std::vector<std::pair<std::wstring, std::wstring>> vars;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (wchar_t* p = block; *p; p += wcslen(p) + 1) {
      std::wstring entry = p;
      std::size_t eq = entry.find(L'=', 1);
      if (eq != std::wstring::npos) vars.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    FreeEnvironmentStringsW(block);
  }
  for (const std::string& change : env) {
    std::wstring w = widen(change);
    std::size_t eq = w.find(L'=');
    std::wstring name = w.substr(0, eq), value = w.substr(eq + 1);
    std::erase_if(vars, [&](const auto& v) { return _wcsicmp(v.first.c_str(), name.c_str()) == 0; });
    if (!value.empty()) vars.emplace_back(name, value);
  }
  std::wstring block;
  for (const auto& [name, value] : vars) block += name + L"=" + value + L'\0';
  block += L'\0';

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  CreatePipe(&outRead, &outWrite, &inherit, 0);
  CreatePipe(&errRead, &errWrite, &inherit, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION info{};
  std::wstring workingFolder = folder.native();
  // Wine now and then refuses a start while the machine is busy: try twice more; the refusals
  // are reported only when all three fail.
  BOOL started = FALSE;
  std::string refusals;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) Sleep(250);
    started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                             block.data(), workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &info);
    if (!started) refusals += "CreateProcessW failed with error " + std::to_string(GetLastError()) + "\n";
  }
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  auto drain = [](HANDLE pipe, std::string& into) {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) into.append(buffer, n);
    CloseHandle(pipe);
  };
  std::thread errReader(drain, errRead, std::ref(result.err));
  drain(outRead, result.out);
  errReader.join();
  if (!started) {
    result.err += refusals;
    return result;
  }
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  result.exitCode = static_cast<int>(code);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return result;
}

}  // namespace brisel::testsupport
