#include "native/capture/relay_preset.hpp"

#include <algorithm>
#include <cmath>

namespace brisel::capture {

RelayPreset relayPreset(std::string_view quality) {
  if (quality == "1080p") return {1440, 52};
  if (quality == "480p") return {854, 58};
  return {1280, 56};
}

PictureSize relaySize(PictureSize source, int widthCap) {
  if (source.width <= 0 || source.height <= 0) return {0, 0};
  const int width = std::max(1, std::min(widthCap, source.width));
  const double height = std::round(static_cast<double>(width) * source.height / source.width);
  return {width, std::max(1, static_cast<int>(height))};
}

}  // namespace brisel::capture
