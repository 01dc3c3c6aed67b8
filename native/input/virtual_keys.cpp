#include "native/input/virtual_keys.hpp"

#include <utility>

namespace brisel::input {
namespace {

constexpr std::pair<std::string_view, std::uint16_t> kNamedKeys[] = {
    {"Backspace", vk::kBack},     {"Tab", vk::kTab},
    {"Enter", vk::kReturn},       {"NumpadEnter", vk::kReturn},
    {"ShiftLeft", vk::kShift},    {"ShiftRight", vk::kShift},
    {"ControlLeft", vk::kControl}, {"ControlRight", vk::kControl},
    {"AltLeft", vk::kMenu},       {"AltRight", vk::kMenu},
    {"Escape", vk::kEscape},      {"Space", vk::kSpace},
    {"PageUp", vk::kPrior},       {"PageDown", vk::kNext},
    {"End", vk::kEnd},            {"Home", vk::kHome},
    {"ArrowLeft", vk::kLeft},     {"ArrowUp", vk::kUp},
    {"ArrowRight", vk::kRight},   {"ArrowDown", vk::kDown},
    {"Delete", vk::kDelete},
    // Both sides use the left Windows key.
    {"MetaLeft", vk::kLWin},      {"MetaRight", vk::kLWin},
};

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the code point at `pos`; answers its length, or 0 for bytes that are not valid UTF-8
// (those are never white space, so trimming stops there).
std::size_t decodeAt(std::string_view s, std::size_t pos, char32_t& out) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(pos);
  std::size_t length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || pos + length > s.size()) return 0;
  char32_t c = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(pos + i) & 0x3F);
  }
  out = c;
  return length;
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// "F" followed by a decimal unsigned 16-bit number: one leading "+" and leading zeros allowed.
std::optional<std::uint16_t> functionKeyNumber(std::string_view rest) {
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::string_view trimUnicodeWhiteSpace(std::string_view text) {
  char32_t c = 0;
  while (!text.empty()) {
    std::size_t length = decodeAt(text, 0, c);
    if (length == 0 || !isWhiteSpace(c)) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && isContinuation(static_cast<unsigned char>(text[start]))) --start;
    std::size_t length = decodeAt(text, start, c);
    if (length != text.size() - start || !isWhiteSpace(c)) break;
    text.remove_suffix(length);
  }
  return text;
}

std::optional<std::uint16_t> virtualKeyFor(const std::optional<std::string>& code,
                                           const std::optional<std::string>& key) {
  std::string_view name = code ? trimUnicodeWhiteSpace(*code) : std::string_view{};

  if (name.starts_with("Key") && name.size() > 3 && name[3] >= 'A' && name[3] <= 'Z')
    return static_cast<std::uint16_t>(name[3]);
  if (name.starts_with("Digit") && name.size() > 5 && name[5] >= '0' && name[5] <= '9')
    return static_cast<std::uint16_t>(name[5]);
  if (name.starts_with("F")) {
    auto number = functionKeyNumber(name.substr(1));
    if (number && *number >= 1 && *number <= 24) return static_cast<std::uint16_t>(111 + *number);
  }
  for (const auto& [named, virtualKey] : kNamedKeys)
    if (named == name) return virtualKey;

  // Last resort: a single letter or digit typed on a key the table does not name.
  if (key && key->size() == 1) {
    char c = (*key)[0];
    if (c >= 'a' && c <= 'z') return static_cast<std::uint16_t>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<std::uint16_t>(c);
  }
  return std::nullopt;
}

}  // namespace brisel::input
