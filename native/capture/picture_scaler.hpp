#pragma once
// Shrinks a BGRX picture to a width cap (height follows the aspect ratio, relaySize) by bilinear
// filtering in fixed point, into one buffer reused from picture to picture: nothing is allocated
// once the sizes are stable. The share's loop uses YuvScaler, which writes the encoder's planes
// directly; this one is for BGRX output (the benchmark's earlier pipeline).
#include <cstdint>
#include <vector>

#include "native/capture/picture.hpp"

namespace brisel::capture {

class PictureScaler {
 public:
  // The source itself when it is no wider than `widthCap`; otherwise the scaled copy, valid
  // until the next call.
  Picture scale(const Picture& source, int widthCap);

 private:
  struct Tap {
    int first;            // the source index left of (or above) the sample point
    std::uint32_t weight;  // 0..256: how much of the next index is taken
  };
  static void plan(std::vector<Tap>& taps, int from, int to);

  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint32_t> blendedRow_;  // two source rows blended, one output row at a time
  std::vector<Tap> columns_, rows_;
  int columnsFrom_ = 0, rowsFrom_ = 0;
};

}  // namespace brisel::capture
