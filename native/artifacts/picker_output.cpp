#include "native/artifacts/file_picker.hpp"

#include "native/games/game_text.hpp"

namespace brisel::artifacts {

std::vector<std::string> pickerOutputPaths(std::string_view output) {
  std::string text = games::lossyUtf8(output);
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view trimmed = games::trimWhiteSpace(line);
    if (!trimmed.empty()) paths.emplace_back(trimmed);
    start = end + 1;
  }
  return paths;
}

std::string powerShellPickerScript() {
  // Paths leave as UTF-8 whatever the console's code page; single quotes only, so the script
  // needs no escaping on the command line.
  return "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8; "
         "Add-Type -AssemblyName System.Windows.Forms; "
         "$dialog = New-Object System.Windows.Forms.OpenFileDialog; "
         "$dialog.Title = 'Select artifacts for Brisel'; "
         "$dialog.Filter = 'All files (*.*)|*.*'; "
         "$dialog.Multiselect = $true; "
         "if ($dialog.ShowDialog() -eq [System.Windows.Forms.DialogResult]::OK) { "
         "foreach ($file in $dialog.FileNames) { Write-Output $file } }";
}

}  // namespace brisel::artifacts
