#include "native/artifacts/safe_name.hpp"

#include "native/artifacts/unicode_class.hpp"

#include <cstdint>

namespace brisel::artifacts {
namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// One UTF-8 character at `i`: its code point and length, or length 0 for an invalid byte.
struct Decoded {
  char32_t c = 0;
  std::size_t length = 0;
};

Decoded decodeUtf8(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  std::uint8_t b = byte(i);
  std::size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > s.size()) return {};
  char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {};
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are not characters.
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMinimum[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {};
  return {c, length};
}

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s, bool (*drop)(char)) {
  while (!s.empty() && drop(s.front())) s.remove_prefix(1);
  while (!s.empty() && drop(s.back())) s.remove_suffix(1);
  return s;
}

bool endsWithZipIgnoringCase(std::string_view s) {
  if (s.size() < 4) return false;
  std::string_view tail = s.substr(s.size() - 4);
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return tail[0] == '.' && lower(tail[1]) == 'z' && lower(tail[2]) == 'i' && lower(tail[3]) == 'p';
}

}  // namespace

std::string ownName(const std::filesystem::path& path) {
  std::u8string u8 = path.u8string();
  std::string text(u8.begin(), u8.end());
  for (;;) {
    while (!text.empty() && isSeparator(text.back())) text.pop_back();
    // A trailing "." part names the folder before it.
    if (text == ".") return {};
    if (text.size() >= 2 && text.back() == '.' && isSeparator(text[text.size() - 2])) {
      text.resize(text.size() - 2);
      continue;
    }
    break;
  }
  std::size_t cut = text.find_last_of("/\\");
  std::string name = cut == std::string::npos ? text : text.substr(cut + 1);
#ifdef _WIN32
  if (cut == std::string::npos && name.size() == 2 && name[1] == ':') return {};  // a bare drive
#endif
  return name == ".." ? std::string() : name;
}

std::string safeFileName(std::string_view name) {
  std::size_t cut = name.find_last_of("/\\");
  if (cut != std::string_view::npos) name = name.substr(cut + 1);
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    Decoded d = decodeUtf8(name, i);
    if (d.length == 0) {  // a stray byte is one character to replace
      out += '_';
      ++i;
      continue;
    }
    bool keep = d.c == ' ' || d.c == '-' || d.c == '.' || d.c == '_' || isLetterOrDigit(d.c);
    if (keep)
      out.append(name.substr(i, d.length));
    else
      out += '_';
    i += d.length;
  }
  std::string_view trimmed = trim(trim(out, isWhiteSpace), [](char c) { return c == '.'; });
  return trimmed.empty() ? std::string("artifact") : std::string(trimmed);
}

std::string archiveName(const std::filesystem::path& folder) {
  std::string own = ownName(folder);
  std::string safe = safeFileName(own.empty() ? std::string("folder") : own);
  if (!endsWithZipIgnoringCase(safe)) safe += ".zip";
  return safe;
}

}  // namespace brisel::artifacts
