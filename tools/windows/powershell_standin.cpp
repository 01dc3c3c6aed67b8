// Stands in for powershell.exe in the throw-away Wine prefix of tools/test-windows (Wine's own
// is a stub that runs nothing). It appends its whole command line, as UTF-8, to the file named
// by BRISEL_POWERSHELL_RECORD, so tests check the exact line the app sends; and it does what the
// app's one unpacking command asks, the way Expand-Archive would:
//   -Command "Expand-Archive -LiteralPath '<zip>' -DestinationPath '<folder>' -Force"
// extracts every entry of the zip below the folder, overwriting. Any other command is only
// recorded and succeeds.
#include <windows.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

fs::path pathOf(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

// Reads a single-quoted PowerShell string starting at `at` (the opening quote); '' is a quote.
std::optional<std::string> quoted(const std::string& text, std::size_t& at) {
  if (at >= text.size() || text[at] != '\'') return std::nullopt;
  std::string out;
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\'') {
      if (at + 1 < text.size() && text[at + 1] == '\'') {
        out += '\'';
        ++at;
        continue;
      }
      ++at;
      return out;
    }
    out += text[at];
  }
  return std::nullopt;
}

int expandArchive(const std::string& command) {
  const std::string head = "Expand-Archive -LiteralPath ";
  std::size_t at = head.size();
  auto archive = quoted(command, at);
  const std::string middle = " -DestinationPath ";
  if (!archive || command.compare(at, middle.size(), middle) != 0) return 2;
  at += middle.size();
  auto destination = quoted(command, at);
  if (!destination || command.substr(at) != " -Force") return 2;

  int error = 0;
  zip_t* zip = zip_open(archive->c_str(), ZIP_RDONLY, &error);
  if (!zip) {
    std::fprintf(stderr, "Expand-Archive: cannot open %s\n", archive->c_str());
    return 1;
  }
  fs::path root = pathOf(*destination);
  zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    std::string name = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    fs::path target = root / pathOf(name);
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) {
      fs::create_directories(target);
      continue;
    }
    fs::create_directories(target.parent_path());
    zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
    if (!file) return 1;
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    char buffer[65536];
    zip_int64_t n;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) out.write(buffer, n);
    zip_fclose(file);
    if (n < 0 || !out) return 1;
  }
  zip_close(zip);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (const wchar_t* record = _wgetenv(L"BRISEL_POWERSHELL_RECORD"); record && *record) {
    std::ofstream(fs::path(record), std::ios::binary | std::ios::app) << utf8(GetCommandLineW()) << "\n";
  }
  for (int i = 1; i + 1 < argc; ++i) {
    if (_wcsicmp(argv[i], L"-Command") != 0) continue;
    std::string command = utf8(argv[i + 1]);
    if (command.rfind("Expand-Archive ", 0) == 0) return expandArchive(command);
  }
  return 0;
}
