#pragma once
// A BGRX picture that owns its pixels: the capture tests' hand-made sources.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "native/capture/picture.hpp"
#include "native/tests/capture/jpeg_picture.hpp"

namespace brisel::capture::testing {

struct BgrxPicture {
  std::vector<std::uint8_t> bytes;
  Picture picture;
  BgrxPicture(int width, int height) : bytes(static_cast<std::size_t>(width) * height * 4) {
    picture = {bytes.data(), width, height, static_cast<std::size_t>(width) * 4};
  }
  void set(int x, int y, Rgb c) {
    std::uint8_t* p = picture.row(y) + x * 4;
    p[0] = static_cast<std::uint8_t>(c.b);
    p[1] = static_cast<std::uint8_t>(c.g);
    p[2] = static_cast<std::uint8_t>(c.r);
    p[3] = 0xEE;  // the unused byte must not leak into any channel
  }
  Rgb get(int x, int y) const { return at(picture, x, y); }
  static Rgb at(const Picture& picture, int x, int y) {
    const std::uint8_t* p = picture.row(y) + x * 4;
    return {p[2], p[1], p[0]};
  }
};

}  // namespace brisel::capture::testing
