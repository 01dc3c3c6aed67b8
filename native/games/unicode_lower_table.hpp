#pragma once
// The one-to-one lower-case mappings of Unicode, as runs of code points that share a distance to
// their lower-case form (every `stride`-th code point from `first` to `last`).
#include <cstddef>
#include <cstdint>

namespace brisel::games {

struct LowerRun {
  std::uint32_t first;
  std::uint32_t last;
  std::int32_t stride;
  std::int32_t delta;
};

extern const LowerRun kLowerRuns[];  // sorted by `first`
extern const std::size_t kLowerRunCount;

}  // namespace brisel::games
