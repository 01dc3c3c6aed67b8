// A program the process tests start: it writes what it was given (the working folder, then
// each argument on its own line, all UTF-8) to the file named by BRISEL_TEST_RECORD, then exits
// with the code named by BRISEL_TEST_EXIT, or waits to be ended when that is "stay".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const wchar_t* record = _wgetenv(L"BRISEL_TEST_RECORD");
  if (record && *record) {
    wchar_t folder[MAX_PATH * 4];
    GetCurrentDirectoryW(MAX_PATH * 4, folder);
    std::string text = "cwd=" + utf8(folder) + "\n";
    for (int i = 1; i < argc; ++i) text += "arg=" + utf8(argv[i]) + "\n";
    // Written under a temporary name and renamed, so a reader never sees half a record.
    std::wstring partial = std::wstring(record) + L".partial";
    if (FILE* out = _wfopen(partial.c_str(), L"wb")) {
      std::fwrite(text.data(), 1, text.size(), out);
      std::fclose(out);
      MoveFileExW(partial.c_str(), record, MOVEFILE_REPLACE_EXISTING);
    }
  }
  const wchar_t* exit = _wgetenv(L"BRISEL_TEST_EXIT");
  if (exit && std::wstring(exit) == L"stay") {
    Sleep(INFINITE);
  }
  return exit ? _wtoi(exit) : 0;
}
