#include "native/input/event_records.hpp"

#include "native/input/virtual_keys.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brisel::input {
namespace {

// Nearest integer, halves away from zero, saturated to 32 bits (std::round rounds halves away).
std::int32_t roundSaturating(double value) {
  double rounded = std::round(value);
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

std::uint32_t buttonFlag(bool down, std::optional<std::uint8_t> button) {
  switch (button.value_or(0)) {
    case 1: return down ? mouse_flags::kMiddleDown : mouse_flags::kMiddleUp;
    case 2: return down ? mouse_flags::kRightDown : mouse_flags::kRightUp;
    default: return down ? mouse_flags::kLeftDown : mouse_flags::kLeftUp;
  }
}

}  // namespace

std::int32_t absoluteCoordinate(std::optional<double> fraction) {
  double value = std::max(fraction.value_or(0.0), 0.0);
  if (value > 1.0) return 65535;
  return roundSaturating(value * 65535.0);
}

std::int32_t wheelAmount(std::optional<double> delta, double factor) {
  // Clamping before rounding gives the same result (the bounds are integers) and keeps huge
  // deltas away from the conversion.
  double value = std::clamp(delta.value_or(0.0) * factor, -1200.0, 1200.0);
  return roundSaturating(value);
}

EventRecords recordsFor(const RemoteControlInput& event) {
  EventRecords out;
  const std::string& kind = event.kind;
  if (kind == "move" || kind == "down" || kind == "up") {
    out.push(MouseRecord{absoluteCoordinate(event.x), absoluteCoordinate(event.y), 0,
                         mouse_flags::kMove | mouse_flags::kVirtualDesk | mouse_flags::kAbsolute});
    if (kind != "move") out.push(MouseRecord{0, 0, 0, buttonFlag(kind == "down", event.button)});
  } else if (kind == "wheel") {
    // Browser "down" is the Windows wheel turned toward the user (negative).
    std::int32_t vertical = wheelAmount(event.dy, -2.0);
    std::int32_t horizontal = wheelAmount(event.dx, 2.0);
    if (vertical != 0) out.push(MouseRecord{0, 0, vertical, mouse_flags::kWheel});
    if (horizontal != 0) out.push(MouseRecord{0, 0, horizontal, mouse_flags::kHWheel});
  } else if (kind == "key") {
    if (auto virtualKey = virtualKeyFor(event.code, event.key))
      out.push(KeyboardRecord{*virtualKey, event.state == "up" ? kKeyEventKeyUp : 0u});
  }
  return out;
}

}  // namespace brisel::input
