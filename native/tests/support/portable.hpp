#pragma once
// What the native tests need from the system, in one form for Linux and Windows: fresh temporary
// folders, setting the environment, running a command line, and telling Wine from Windows.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

namespace brisel::testsupport {

// A new empty folder in the system temporary folder, named `prefix` and a random part.
inline std::filesystem::path makeTempFolder(const std::string& prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / (prefix + "-" + std::to_string(random() % 1000000000));
    if (std::filesystem::create_directory(candidate)) return candidate;  // false when it exists
  }
  throw std::runtime_error("no fresh temporary folder for " + prefix);
}

// A whole file's bytes ("" when it cannot be read).
inline std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A path as UTF-8 text, whatever the platform's own form of it.
inline std::string utf8(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Sets a variable of this process (and of the children it starts from now on).
inline void setEnv(const std::string& name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value.c_str());
  SetEnvironmentVariableA(name.c_str(), value.c_str());
#else
  ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void unsetEnv(const std::string& name) {
#ifdef _WIN32
  _putenv_s(name.c_str(), "");
  SetEnvironmentVariableA(name.c_str(), nullptr);
#else
  ::unsetenv(name.c_str());
#endif
}

struct CommandRun {
  int exitCode = -1;
  std::string output;  // standard output (and whatever the line redirects into it)
};

// Runs a whole command line through the system's shell (sh on Linux, cmd on Windows).
inline CommandRun runCommandLine(const std::string& line) {
  CommandRun run;
#ifdef _WIN32
  // cmd /c drops the outer quotes of its line: wrap the line once more so its own quotes stay.
  FILE* pipe = ::_popen(("\"" + line + "\"").c_str(), "rb");
#else
  FILE* pipe = ::popen(line.c_str(), "r");
#endif
  if (!pipe) return run;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
#ifdef _WIN32
  run.exitCode = ::_pclose(pipe);
#else
  int status = ::pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  return run;
}

// True when this Windows program runs under Wine rather than on Windows.
inline bool underWine() {
#ifdef _WIN32
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace brisel::testsupport
