#include "native/shell/gtk/window_geometry.hpp"

#include <algorithm>

namespace brisel::shell {

std::optional<Size> enforcedSize(std::optional<Size> current, Size minimum) {
  if (!current) return minimum;
  if (current->width >= minimum.width && current->height >= minimum.height) return std::nullopt;
  return Size{std::max(current->width, minimum.width), std::max(current->height, minimum.height)};
}

std::optional<Point> secondDisplayPlacement(const std::vector<Rect>& displays,
                                            std::optional<Size> content, Size fallback) {
  if (displays.size() < 2) return std::nullopt;
  const Rect& d = displays[1];
  Size c = content.value_or(fallback);
  // Integer division truncates toward zero; negative free space is clamped before dividing.
  return Point{d.x + std::max(0, (d.width - c.width) / 2), d.y + std::max(0, (d.height - c.height) / 2)};
}

}  // namespace brisel::shell
