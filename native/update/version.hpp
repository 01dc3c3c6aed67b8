#pragma once
// Version texts of update manifests and their order.
#include <compare>
#include <cstdint>
#include <string_view>
#include <vector>

namespace brisel::update {

// The version this program is.
inline constexpr std::string_view kCurrentVersion = "2.8.9";

// `text` without the ASCII white space at either end.
std::string_view trimmedAsciiSpace(std::string_view text);

// The numeric pieces of a version text: surrounding white space and every leading "v" removed,
// split at ".", "-" and "+"; a piece that is empty, holds anything but digits (after one leading
// "+") or does not fit in 64 bits counts as 0.
std::vector<std::uint64_t> versionPieces(std::string_view version);

// Piece by piece over at least three positions, a missing piece counting as 0.
std::strong_ordering compareVersions(std::string_view a, std::string_view b);

}  // namespace brisel::update
