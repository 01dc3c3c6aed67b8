#pragma once
// A view of 32-bit BGRX pixels (X's ZPixmap on a 24-bit little-endian screen): byte 0 blue,
// 1 green, 2 red, 3 unused. The memory belongs to whoever made the view.
#include <cstddef>
#include <cstdint>

namespace brisel::capture {

struct Picture {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::size_t stride = 0;  // bytes per row

  std::uint8_t* row(int y) const { return pixels + static_cast<std::size_t>(y) * stride; }
};

}  // namespace brisel::capture

namespace brisel::capture {

// A view of a YCbCr 4:2:0 picture in three planes (full-range values, as JPEG stores them): Y is
// width x height, Cb and Cr are (width + 1) / 2 x (height + 1) / 2. The memory belongs to whoever
// made the view.
struct Yuv420Picture {
  const std::uint8_t* planes[3] = {nullptr, nullptr, nullptr};  // Y, Cb, Cr
  int strides[3] = {0, 0, 0};                                    // bytes per row of each plane
  int width = 0;
  int height = 0;
};

}  // namespace brisel::capture
