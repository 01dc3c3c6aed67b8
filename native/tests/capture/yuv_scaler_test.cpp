// The scaler that writes YCbCr 4:2:0 planes for the encoder: pure colours give the JPEG values,
// scaled pictures of every ratio (2/3, others, unscaled; odd sizes) match a plain floating-point
// bilinear filter and colour conversion, and the planes encode to a baseline 4:2:0 JPEG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "native/capture/jpeg_encoder.hpp"
#include "native/capture/yuv_scaler.hpp"
#include "native/tests/capture/bgrx_picture.hpp"
#include "native/tests/capture/jpeg_picture.hpp"

namespace brisel::capture {
namespace {

using testing::BgrxPicture;
using testing::Rgb;

int sample(const Yuv420Picture& p, int plane, int x, int y) {
  return p.planes[plane][static_cast<std::size_t>(y) * p.strides[plane] + x];
}

TEST(YuvScaler, PureColoursGiveTheirJpegValuesAtEveryRatio) {
  struct Case {
    Rgb colour;
    int y, cb, cr;
  };
  const Case colours[] = {{{255, 255, 255}, 255, 128, 128}, {{0, 0, 0}, 0, 128, 128},
                          {{255, 0, 0}, 76, 85, 255},       {{0, 255, 0}, 150, 44, 21},
                          {{0, 0, 255}, 29, 255, 107},      {{128, 128, 128}, 128, 128, 128}};
  // 12x6 pictures: cap 8 is the 2/3 ratio, 5 another ratio, 12 unscaled.
  for (int cap : {8, 5, 12}) {
    for (const Case& c : colours) {
      SCOPED_TRACE("cap " + std::to_string(cap) + " colour " + testing::describe(c.colour));
      BgrxPicture source(12, 6);
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 12; ++x) source.set(x, y, c.colour);
      YuvScaler scaler;
      const Yuv420Picture out = scaler.convert(source.picture, cap);
      ASSERT_EQ(out.width, cap);
      for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) ASSERT_EQ(sample(out, 0, x, y), c.y) << x << "," << y;
      for (int y = 0; y < (out.height + 1) / 2; ++y)
        for (int x = 0; x < (out.width + 1) / 2; ++x) {
          ASSERT_EQ(sample(out, 1, x, y), c.cb) << x << "," << y;
          ASSERT_EQ(sample(out, 2, x, y), c.cr) << x << "," << y;
        }
    }
  }
}

// A plain bilinear sample of one channel at output (x, y): the centre of the output pixel mapped
// into the source, the two nearest source pixels on each axis weighted by distance.
double bilinear(const BgrxPicture& source, int outWidth, int outHeight, int x, int y, int channel) {
  auto axis = [](int i, int from, int to, int& first, double& frac) {
    double at = (i + 0.5) * from / to - 0.5;
    at = std::clamp(at, 0.0, static_cast<double>(from - 1));
    first = static_cast<int>(at);
    frac = at - first;
  };
  int x0, y0;
  double fx, fy;
  axis(x, source.picture.width, outWidth, x0, fx);
  axis(y, source.picture.height, outHeight, y0, fy);
  const int x1 = std::min(x0 + 1, source.picture.width - 1), y1 = std::min(y0 + 1, source.picture.height - 1);
  auto value = [&](int sx, int sy) {
    const Rgb c = source.get(sx, sy);
    return static_cast<double>(channel == 0 ? c.r : channel == 1 ? c.g : c.b);
  };
  return (value(x0, y0) * (1 - fx) + value(x1, y0) * fx) * (1 - fy) + (value(x0, y1) * (1 - fx) + value(x1, y1) * fx) * fy;
}

TEST(YuvScaler, MatchesAPlainBilinearFilterAndColourConversion) {
  struct Case {
    int width, height, cap, outWidth, outHeight;
  };
  // 2/3 (the 1920 -> 1280 ratio), other ratios with odd widths and heights, and no scaling.
  for (const Case& c : {Case{48, 27, 32, 32, 18}, Case{45, 21, 30, 30, 14}, Case{40, 22, 17, 17, 9},
                        Case{64, 36, 29, 29, 16}, Case{23, 13, 40, 23, 13}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " cap " + std::to_string(c.cap));
    BgrxPicture source(c.width, c.height);
    unsigned seed = 7;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        seed = seed * 1103515245u + 12345u;
        // Smooth ramps in red and green, noise in blue: position errors and channel mix-ups show.
        source.set(x, y, Rgb{x * 255 / (c.width - 1), y * 255 / (c.height - 1), static_cast<int>((seed >> 16) & 255)});
      }
    YuvScaler scaler;
    const Yuv420Picture out = scaler.convert(source.picture, c.cap);
    ASSERT_EQ(out.width, c.outWidth);
    ASSERT_EQ(out.height, c.outHeight);

    std::vector<double> r, g, b;  // the reference picture
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        r.push_back(bilinear(source, out.width, out.height, x, y, 0));
        g.push_back(bilinear(source, out.width, out.height, x, y, 1));
        b.push_back(bilinear(source, out.width, out.height, x, y, 2));
      }
    auto at = [&](int x, int y) { return static_cast<std::size_t>(y) * out.width + x; };
    int worst = 0;
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        const std::size_t i = at(x, y);
        const double expected = 0.299 * r[i] + 0.587 * g[i] + 0.114 * b[i];
        worst = std::max(worst, static_cast<int>(std::lround(std::abs(sample(out, 0, x, y) - expected))));
      }
    EXPECT_LE(worst, 2) << "luma";
    worst = 0;
    for (int y = 0; y < (out.height + 1) / 2; ++y)
      for (int x = 0; x < (out.width + 1) / 2; ++x) {
        // The average of the 2x2 square; an odd edge repeats its last row or column.
        double sr = 0, sg = 0, sb = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) {
            const std::size_t i = at(std::min(2 * x + dx, out.width - 1), std::min(2 * y + dy, out.height - 1));
            sr += r[i] / 4;
            sg += g[i] / 4;
            sb += b[i] / 4;
          }
        const double cb = std::clamp(128 - 0.168736 * sr - 0.331264 * sg + 0.5 * sb, 0.0, 255.0);
        const double cr = std::clamp(128 + 0.5 * sr - 0.418688 * sg - 0.081312 * sb, 0.0, 255.0);
        worst = std::max(worst, static_cast<int>(std::lround(std::abs(sample(out, 1, x, y) - cb))));
        worst = std::max(worst, static_cast<int>(std::lround(std::abs(sample(out, 2, x, y) - cr))));
      }
    EXPECT_LE(worst, 2) << "chroma";
  }
}

TEST(YuvScaler, KeepsItsPlanesFromPictureToPicture) {
  BgrxPicture source(30, 18);
  YuvScaler scaler;
  const Yuv420Picture first = scaler.convert(source.picture, 20);
  const Yuv420Picture second = scaler.convert(source.picture, 20);
  for (int plane = 0; plane < 3; ++plane) EXPECT_EQ(second.planes[plane], first.planes[plane]) << plane;
  const Yuv420Picture smaller = scaler.convert(source.picture, 10);  // a new size is followed
  EXPECT_EQ(smaller.width, 10);
  EXPECT_EQ(smaller.height, 6);
  EXPECT_EQ(smaller.strides[1], 5);
}

TEST(JpegEncoder, PlanesEncodeToABaseline420JpegOfTheirColours) {
  BgrxPicture source(96, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 96; ++x) source.set(x, y, x < 48 ? Rgb{220, 40, 40} : Rgb{40, 60, 220});
  YuvScaler scaler;
  JpegEncoder encoder;
  std::string error;
  const std::string jpeg(encoder.encode(scaler.convert(source.picture, 64), 56, error));
  ASSERT_FALSE(jpeg.empty()) << error;
  EXPECT_NE(jpeg.find("\xFF\xC0"), std::string::npos) << "baseline frame marker";
  EXPECT_EQ(jpeg.find("\xFF\xC2"), std::string::npos) << "progressive frame marker";

  tjhandle handle = tjInitDecompress();
  int width = 0, height = 0, subsampling = -1, colorspace = -1;
  ASSERT_EQ(tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), &width,
                                &height, &subsampling, &colorspace),
            0);
  tjDestroy(handle);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 32);
  EXPECT_EQ(subsampling, TJSAMP_420);
  EXPECT_EQ(colorspace, TJCS_YCbCr);

  testing::DecodedPicture decoded = testing::decodeJpeg(jpeg);
  ASSERT_TRUE(decoded.ok());
  EXPECT_TRUE(testing::near(decoded.at(8, 16), {220, 40, 40}, 12)) << testing::describe(decoded.at(8, 16));
  EXPECT_TRUE(testing::near(decoded.at(56, 16), {40, 60, 220}, 12)) << testing::describe(decoded.at(56, 16));
}

}  // namespace
}  // namespace brisel::capture
