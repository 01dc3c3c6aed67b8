#pragma once
// Decodes a JPEG into RGB with TurboJPEG, for reading the relayed pictures back.
#include <turbojpeg.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace brisel::capture::testing {

struct Rgb {
  int r, g, b;
};

struct DecodedPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  bool ok() const { return width > 0; }
  Rgb at(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

inline DecodedPicture decodeJpeg(const std::string& bytes) {
  DecodedPicture out;
  tjhandle handle = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  if (tjDecompressHeader3(handle, data, bytes.size(), &width, &height, &subsampling, &colorspace) == 0) {
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    if (tjDecompress2(handle, data, bytes.size(), out.rgb.data(), width, 0, height, TJPF_RGB, 0) == 0) {
      out.width = width;
      out.height = height;
    }
  }
  tjDestroy(handle);
  return out;
}

// Each channel within `tolerance` (JPEG keeps flat areas close, not exact).
inline bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::string describe(Rgb c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

}  // namespace brisel::capture::testing
