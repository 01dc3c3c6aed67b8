#include "native/capture/picture_scaler.hpp"

#include <algorithm>
#include <cstring>

#include "native/capture/relay_preset.hpp"

namespace brisel::capture {
namespace {

// Two 8-bit channels per 32-bit word (blue+red, green+unused) blended at once.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t iw = 256 - w;
  const std::uint32_t rb = (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  const std::uint32_t g = ((((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w)) & 0xFF00FF00u;
  return rb | g;
}

}  // namespace

void PictureScaler::plan(std::vector<Tap>& taps, int from, int to) {
  taps.resize(static_cast<std::size_t>(to));
  // Sample at the centre of each output pixel, mapped into the source.
  for (int i = 0; i < to; ++i) {
    const double at = (i + 0.5) * from / to - 0.5;
    int first = static_cast<int>(at < 0 ? 0 : at);
    double frac = at - first;
    if (at < 0) frac = 0;
    if (first >= from - 1) {
      first = from - 1;
      frac = 0;
    }
    taps[static_cast<std::size_t>(i)] = {first, static_cast<std::uint32_t>(frac * 256 + 0.5)};
  }
}

Picture PictureScaler::scale(const Picture& source, int widthCap) {
  if (source.width <= widthCap) return source;
  const PictureSize size = relaySize({source.width, source.height}, widthCap);
  if (static_cast<int>(columns_.size()) != size.width || columnsFrom_ != source.width) {
    plan(columns_, source.width, size.width);
    columnsFrom_ = source.width;
  }
  if (static_cast<int>(rows_.size()) != size.height || rowsFrom_ != source.height) {
    plan(rows_, source.height, size.height);
    rowsFrom_ = source.height;
  }
  Picture out;
  out.width = size.width;
  out.height = size.height;
  out.stride = static_cast<std::size_t>(size.width) * 4;
  buffer_.resize(out.stride * static_cast<std::size_t>(size.height));
  out.pixels = buffer_.data();

  // Per output row: the two source rows blended once (a straight pass over memory), then each
  // output pixel from two neighbours of that blended row.
  blendedRow_.resize(static_cast<std::size_t>(source.width));
  const int lastColumn = source.width - 1;
  for (int y = 0; y < size.height; ++y) {
    const Tap row = rows_[static_cast<std::size_t>(y)];
    const int nextRow = std::min(row.first + 1, source.height - 1);
    const auto* top = reinterpret_cast<const std::uint32_t*>(source.row(row.first));
    const std::uint32_t* line = top;
    if (row.weight != 0 && nextRow != row.first) {
      const auto* bottom = reinterpret_cast<const std::uint32_t*>(source.row(nextRow));
      std::uint32_t* blended = blendedRow_.data();
      for (int x = 0; x < source.width; ++x) blended[x] = blend(top[x], bottom[x], row.weight);
      line = blended;
    }
    auto* target = reinterpret_cast<std::uint32_t*>(out.row(y));
    for (int x = 0; x < size.width; ++x) {
      const Tap column = columns_[static_cast<std::size_t>(x)];
      const int next = column.first < lastColumn ? column.first + 1 : lastColumn;
      target[x] = blend(line[column.first], line[next], column.weight);
    }
  }
  return out;
}

}  // namespace brisel::capture
