#include "native/capture/yuv_scaler.hpp"

#include <algorithm>
#include <cstddef>

#include "native/capture/relay_preset.hpp"

// The straight loops get a second build for AVX2 machines, picked at load time: twice the pixels
// per instruction where the processor has it, the baseline elsewhere.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define BRISEL_WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define BRISEL_WIDE_LOOP
#endif

namespace brisel::capture {
namespace {

// Full-range BT.601 weights in 16-bit fixed point (what JPEG viewers convert back with).
constexpr std::int32_t kYr = 19595, kYg = 38470, kYb = 7471;
constexpr std::int32_t kCbR = -11059, kCbG = -21709, kCbB = 32768;
constexpr std::int32_t kCrR = 32768, kCrG = -27439, kCrB = -5329;

// Bilinear taps: sample at the centre of each output pixel, mapped into the source.
void plan(std::vector<YuvScaler::Tap>& taps, int from, int to) {
  taps.resize(static_cast<std::size_t>(to));
  for (int i = 0; i < to; ++i) {
    const double at = (i + 0.5) * from / to - 0.5;
    int first = static_cast<int>(at < 0 ? 0 : at);
    double frac = at < 0 ? 0 : at - first;
    if (first >= from - 1) {
      first = from - 1;
      frac = 0;
    }
    const auto weight = static_cast<std::uint32_t>(frac * 256 + 0.5);
    const int next = weight == 0 ? first : first + 1;
    taps[static_cast<std::size_t>(i)] = {first, next, weight};
  }
}

// Each byte of two rows blended: (top x (256 - w) + bottom x w) / 256, rounded. The weights of
// the 2/3 ratio (64 and 192) take shifts instead of multiplications, with the same result.
BRISEL_WIDE_LOOP
void blendRows(const std::uint8_t* __restrict top, const std::uint8_t* __restrict bottom, std::uint32_t weight,
               std::uint8_t* __restrict out, std::size_t bytes) {
  if (weight == 64 || weight == 192) {
    const std::uint8_t* __restrict heavy = weight == 64 ? top : bottom;
    const std::uint8_t* __restrict light = weight == 64 ? bottom : top;
    for (std::size_t i = 0; i < bytes; ++i)
      out[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(3 * heavy[i] + light[i] + 2) >> 2);
    return;
  }
  const auto w = static_cast<std::uint16_t>(weight), iw = static_cast<std::uint16_t>(256 - weight);
  for (std::size_t i = 0; i < bytes; ++i)
    out[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(top[i] * iw + bottom[i] * w + 128) >> 8);
}

// BGRX pixels to R, G, B planes.
BRISEL_WIDE_LOOP
void splitRow(const std::uint8_t* __restrict line, int width, std::uint8_t* __restrict r, std::uint8_t* __restrict g,
              std::uint8_t* __restrict b) {
  for (int x = 0; x < width; ++x) {
    b[x] = line[4 * x];
    g[x] = line[4 * x + 1];
    r[x] = line[4 * x + 2];
  }
}

// The horizontal pass works on whole BGRX words, two channels at once in 16-bit lanes
// (blue+red, green+unused), loading through its tables (gathers, with AVX2). Measured, this beats
// a loop written for the 2/3 ratio alone, whose stride of three the vectoriser cannot follow.
constexpr std::uint32_t kLanes = 0x00FF00FFu;

BRISEL_WIDE_LOOP
void tapsRow(const std::uint32_t* __restrict line, const YuvScaler::Columns& taps, int width,
             std::uint32_t* __restrict out) {
  constexpr std::uint32_t half = 0x00800080u;
  const std::int32_t* __restrict firsts = taps.first.data();
  const std::int32_t* __restrict nexts = taps.next.data();
  const std::uint32_t* __restrict weights = taps.weight.data();
  for (int x = 0; x < width; ++x) {
    const std::uint32_t p = line[firsts[x]], q = line[nexts[x]], w = weights[x], iw = 256 - w;
    const std::uint32_t rb = (((p & kLanes) * iw + (q & kLanes) * w + half) >> 8) & kLanes;
    const std::uint32_t g = ((((p >> 8) & kLanes) * iw + ((q >> 8) & kLanes) * w + half)) & ~kLanes;
    out[x] = rb | g;
  }
}

BRISEL_WIDE_LOOP
void lumaRow(const std::uint8_t* __restrict r, const std::uint8_t* __restrict g, const std::uint8_t* __restrict b,
             int width, std::uint8_t* __restrict y) {
  for (int x = 0; x < width; ++x)
    y[x] = static_cast<std::uint8_t>((kYr * r[x] + kYg * g[x] + kYb * b[x] + 32768) >> 16);
}

// Cb and Cr of each 2x2 square of two rows (their R, G, B planes), from the sums of the four.
// The rounding term is one short of a half so that pure blue or red gives 255, not 256.
BRISEL_WIDE_LOOP
void chromaRow(const std::uint8_t* __restrict r0, const std::uint8_t* __restrict g0, const std::uint8_t* __restrict b0,
               const std::uint8_t* __restrict r1, const std::uint8_t* __restrict g1, const std::uint8_t* __restrict b1,
               int width, std::uint8_t* __restrict cb, std::uint8_t* __restrict cr) {
  constexpr std::int32_t offset = (128 << 18) + (1 << 17) - 1;
  for (int x = 0; x < width; ++x) {
    const std::int32_t r = r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1];
    const std::int32_t g = g0[2 * x] + g0[2 * x + 1] + g1[2 * x] + g1[2 * x + 1];
    const std::int32_t b = b0[2 * x] + b0[2 * x + 1] + b1[2 * x] + b1[2 * x + 1];
    cb[x] = static_cast<std::uint8_t>((kCbR * r + kCbG * g + kCbB * b + offset) >> 18);
    cr[x] = static_cast<std::uint8_t>((kCrR * r + kCrG * g + kCrB * b + offset) >> 18);
  }
}

}  // namespace

void YuvScaler::prepare(const Picture& source, int width, int height) {
  if (source.width == sourceWidth_ && source.height == sourceHeight_ && width == width_ && height == height_) return;
  sourceWidth_ = source.width;
  sourceHeight_ = source.height;
  width_ = width;
  height_ = height;
  std::vector<Tap> columns;
  plan(columns, source.width, width);
  columns_.first.resize(columns.size());
  columns_.next.resize(columns.size());
  columns_.weight.resize(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    columns_.first[i] = columns[i].first;
    columns_.next[i] = columns[i].next;
    columns_.weight[i] = columns[i].weight;
  }
  plan(rows_, source.height, height);
  blended_.resize(static_cast<std::size_t>(source.width));
  scaledRow_.resize(static_cast<std::size_t>(width));
  const int even = (width + 1) & ~1;
  rgb_.assign(static_cast<std::size_t>(even) * 6, 0);
  y_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  const std::size_t chroma = static_cast<std::size_t>(even / 2) * static_cast<std::size_t>((height + 1) / 2);
  cb_.resize(chroma);
  cr_.resize(chroma);
}

void YuvScaler::rowToRgb(const Picture& source, int y, int out) {
  const int even = (width_ + 1) & ~1;
  std::uint8_t* r = rgb_.data() + static_cast<std::size_t>(out) * 3 * even;
  std::uint8_t* g = r + even;
  std::uint8_t* b = g + even;
  const Tap row = rows_[static_cast<std::size_t>(y)];
  const std::uint8_t* line = source.row(row.first);
  if (row.weight != 0) {
    auto* blended = reinterpret_cast<std::uint8_t*>(blended_.data());
    blendRows(line, source.row(row.next), row.weight, blended, static_cast<std::size_t>(source.width) * 4);
    line = blended;
  }
  if (width_ != source.width) {
    tapsRow(reinterpret_cast<const std::uint32_t*>(line), columns_, width_, scaledRow_.data());
    line = reinterpret_cast<const std::uint8_t*>(scaledRow_.data());
  }
  splitRow(line, width_, r, g, b);
  if (even != width_) {  // an odd width: the last column stands in for its missing neighbour
    r[width_] = r[width_ - 1];
    g[width_] = g[width_ - 1];
    b[width_] = b[width_ - 1];
  }
}

Yuv420Picture YuvScaler::convert(const Picture& source, int widthCap) {
  const PictureSize size = relaySize({source.width, source.height}, widthCap);
  prepare(source, size.width, size.height);
  const int even = (width_ + 1) & ~1;
  const int chromaWidth = even / 2;
  const std::uint8_t* rgb0 = rgb_.data();
  const std::uint8_t* rgb1 = rgb0 + static_cast<std::size_t>(even) * 3;
  for (int y = 0; y < height_; y += 2) {
    rowToRgb(source, y, 0);
    lumaRow(rgb0, rgb0 + even, rgb0 + 2 * even, width_, y_.data() + static_cast<std::size_t>(y) * width_);
    const bool pair = y + 1 < height_;  // an odd height: the last row stands in for its missing neighbour
    if (pair) {
      rowToRgb(source, y + 1, 1);
      lumaRow(rgb1, rgb1 + even, rgb1 + 2 * even, width_, y_.data() + static_cast<std::size_t>(y + 1) * width_);
    }
    const std::uint8_t* second = pair ? rgb1 : rgb0;
    const std::size_t at = static_cast<std::size_t>(y / 2) * chromaWidth;
    chromaRow(rgb0, rgb0 + even, rgb0 + 2 * even, second, second + even, second + 2 * even, chromaWidth,
              cb_.data() + at, cr_.data() + at);
  }
  Yuv420Picture out;
  out.planes[0] = y_.data();
  out.planes[1] = cb_.data();
  out.planes[2] = cr_.data();
  out.strides[0] = width_;
  out.strides[1] = out.strides[2] = chromaWidth;
  out.width = width_;
  out.height = height_;
  return out;
}

}  // namespace brisel::capture
