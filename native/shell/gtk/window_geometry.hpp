#pragma once
// The main window's size enforcement and placement, as plain maths over sizes and display
// rectangles (physical pixels) so they can be tested without a display.
#include <optional>
#include <vector>

namespace brisel::shell {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The size the content must be resized to, or nothing when it already meets the minimum.
// Only the dimension that is too small grows; an unreadable size resizes to exactly the minimum.
std::optional<Size> enforcedSize(std::optional<Size> current, Size minimum);

// Where to move the window: centred on the second listed display (index 1), offsets clamped at
// 0 and halves truncated toward zero. Nothing with fewer than two displays. An unreadable
// content size counts as `fallback`.
std::optional<Point> secondDisplayPlacement(const std::vector<Rect>& displays,
                                            std::optional<Size> content, Size fallback);

}  // namespace brisel::shell
