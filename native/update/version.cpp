#include "native/update/version.hpp"

#include <algorithm>
#include <limits>

namespace brisel::update {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::uint64_t pieceValue(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return 0;
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (char c : piece) {
    if (c < '0' || c > '9') return 0;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (kMax - digit) / 10) return 0;  // does not fit: counts as nothing
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::string_view trimmedAsciiSpace(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::uint64_t> versionPieces(std::string_view version) {
  version = trimmedAsciiSpace(version);
  while (!version.empty() && version.front() == 'v') version.remove_prefix(1);
  std::vector<std::uint64_t> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = version.find_first_of(".-+", start);
    if (end == std::string_view::npos) {
      pieces.push_back(pieceValue(version.substr(start)));
      return pieces;
    }
    pieces.push_back(pieceValue(version.substr(start, end - start)));
    start = end + 1;
  }
}

std::strong_ordering compareVersions(std::string_view a, std::string_view b) {
  const std::vector<std::uint64_t> left = versionPieces(a);
  const std::vector<std::uint64_t> right = versionPieces(b);
  const std::size_t positions = std::max({left.size(), right.size(), std::size_t{3}});
  for (std::size_t i = 0; i < positions; ++i) {
    const std::uint64_t l = i < left.size() ? left[i] : 0;
    const std::uint64_t r = i < right.size() ? right[i] : 0;
    if (l != r) return l <=> r;
  }
  return std::strong_ordering::equal;
}

}  // namespace brisel::update
