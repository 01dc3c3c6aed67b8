#include "native/games/zip_listing.hpp"

#include "native/games/game_text.hpp"

#include <zip.h>

namespace brisel::games {

std::optional<std::vector<std::string>> zipEntryNames(const std::filesystem::path& archive) {
  int error = 0;
  zip_t* zip = zip_open(zipPathText(archive).c_str(), ZIP_RDONLY, &error);
  if (!zip) return std::nullopt;
  std::vector<std::string> names;
  zip_int64_t count = zip_get_num_entries(zip, 0);
  bool ok = count > 0;
  for (zip_int64_t i = 0; ok && i < count; ++i) {
    const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!name) ok = false;
    else names.emplace_back(name);
  }
  zip_discard(zip);
  if (!ok) return std::nullopt;
  return names;
}

std::vector<std::string> releaseListing(const std::vector<std::string>& names) {
  // The names are handled as the lines of one listing text, so a name holding a line break
  // yields the same pieces it would in a printed listing.
  std::string text;
  for (const std::string& name : names) text += lossyUtf8(name) + "\n";
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line(trimWhiteSpace(std::string_view(text).substr(start, end - start)));
    start = end + 1;
    if (line.empty()) continue;
    for (char& c : line)
      if (c == '\\') c = '/';
    if (line.back() == '/') continue;
    entries.push_back(std::move(line));
  }
  return entries;
}

}  // namespace brisel::games
