#pragma once
// The frame relay's per-preset picture settings: width cap and JPEG quality.
#include <string_view>

namespace brisel::capture {

struct RelayPreset {
  int widthCap;     // pixels
  int jpegQuality;  // 1..100
};

// "1080p" 1440 px at 52, "720p" 1280 px at 56, "480p" 854 px at 58; any other text gets the
// "720p" values (the relay's fallback for an unknown preset).
RelayPreset relayPreset(std::string_view quality);

struct PictureSize {
  int width;
  int height;
  bool operator==(const PictureSize&) const = default;
};

// width = min(cap, source width), height = round(width x source height / source width), never 0.
PictureSize relaySize(PictureSize source, int widthCap);

}  // namespace brisel::capture
