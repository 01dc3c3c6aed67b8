#include "native/games/game_text.hpp"

#include "native/games/unicode_lower_table.hpp"

#include <algorithm>
#include <cstdint>

namespace brisel::games {
namespace {

constexpr std::uint32_t kInvalid = 0xFFFFFFFF;

// Decodes one code point at `i` and advances past it; on an invalid sequence answers kInvalid and
// advances past its maximal invalid prefix (at least one byte), as the Unicode standard
// recommends for replacement.
std::uint32_t decode(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int extra;
  std::uint32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    extra = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    extra = 2;
    cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    extra = 3;
    cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return kInvalid;
  }
  ++i;
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return kInvalid;
    unsigned char cc = byte(i);
    unsigned char min = k == 0 ? lo : 0x80, max = k == 0 ? hi : 0xBF;
    if (cc < min || cc > max) return kInvalid;
    cp = (cp << 6) | (cc & 0x3F);
    ++i;
  }
  return cp;
}

void encode(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool isWhiteSpace(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

std::uint32_t lowerOf(std::uint32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  const LowerRun* end = kLowerRuns + kLowerRunCount;
  const LowerRun* it =
      std::upper_bound(kLowerRuns, end, cp, [](std::uint32_t v, const LowerRun& r) { return v < r.first; });
  if (it == kLowerRuns) return cp;
  --it;
  if (cp > it->last || (cp - it->first) % static_cast<std::uint32_t>(it->stride) != 0) return cp;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(cp) + it->delta);
}

}  // namespace

std::string lossyUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t start = i;
    std::uint32_t cp = decode(bytes, i);
    if (cp == kInvalid) out += "\xEF\xBF\xBD";
    else out.append(bytes.substr(start, i - start));
  }
  return out;
}

bool isValidUtf8Text(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size())
    if (decode(bytes, i) == kInvalid) return false;
  return true;
}

std::string_view trimWhiteSpace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    std::uint32_t cp = decode(text, next);
    if (cp == kInvalid || !isWhiteSpace(cp)) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t next = start;
    std::uint32_t cp = decode(text, next);
    if (cp == kInvalid || next != end || !isWhiteSpace(cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string toLowerUnicode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    std::uint32_t cp = decode(text, i);
    if (cp == kInvalid) {
      out.append(text.substr(start, i - start));
    } else if (cp == 0x130) {
      out += "i\xCC\x87";  // the only unconditional one-to-two lower-case mapping
    } else {
      encode(lowerOf(cp), out);
    }
  }
  return out;
}

std::string toLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

}  // namespace brisel::games
