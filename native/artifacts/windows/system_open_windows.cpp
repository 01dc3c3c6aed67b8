#include "native/artifacts/open_artifact.hpp"

#include <windows.h>
#include <shellapi.h>

namespace brisel::artifacts {

void openFileWithSystem(const std::filesystem::path& file) {
  // The shell's default verb in a normal window; a file without an associated program gets the
  // system's own prompt.
  ShellExecuteW(nullptr, L"open", file.wstring().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace brisel::artifacts
