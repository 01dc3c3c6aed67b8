#pragma once
// Shrinks a BGRX picture to a width cap (height follows the aspect ratio, relaySize) and converts it
// to the YCbCr 4:2:0 planes the JPEG encoder takes raw, in one pass over the source: the encoder
// then skips its own colour conversion and chroma downsampling. Filtering is bilinear in fixed
// point (the same sample points and weights as PictureScaler), in loops the vectoriser can take;
// the rows of the 2/3 ratio (1920 -> 1280) blend with shifts. Buffers are kept from picture to
// picture: nothing is allocated once the sizes are stable.
#include <cstdint>
#include <vector>

#include "native/capture/picture.hpp"

namespace brisel::capture {

class YuvScaler {
 public:
  // The planes of `source` scaled to at most `widthCap` wide, valid until the next call.
  Yuv420Picture convert(const Picture& source, int widthCap);

  struct Tap {
    int first;             // the source index left of (or above) the sample point
    int next;              // the index after it (== first at the edge)
    std::uint32_t weight;  // 0..256: how much of `next` is taken
  };
  // The columns' taps as three tables, which the vectoriser can load from.
  struct Columns {
    std::vector<std::int32_t> first, next;
    std::vector<std::uint32_t> weight;
  };

 private:
  void prepare(const Picture& source, int width, int height);
  void rowToRgb(const Picture& source, int y, int out);  // output row y into rgb_ row `out` (0 or 1)

  int sourceWidth_ = 0, sourceHeight_ = 0, width_ = 0, height_ = 0;
  Columns columns_;
  std::vector<Tap> rows_;
  std::vector<std::uint32_t> blended_;    // two source rows blended (BGRX), one output row at a time
  std::vector<std::uint32_t> scaledRow_;  // one output row, BGRX
  std::vector<std::uint8_t> rgb_;      // two output rows as R, G, B planes (width rounded up to even)
  std::vector<std::uint8_t> y_, cb_, cr_;
};

}  // namespace brisel::capture
