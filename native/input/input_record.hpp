#pragma once
// The injection model: the two forms of INPUT record the Windows SendInput call takes, with the
// platform's flag values. Every sink injects exactly these records, one at a time.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <variant>

namespace brisel::input {

namespace mouse_flags {
inline constexpr std::uint32_t kMove = 0x0001;
inline constexpr std::uint32_t kLeftDown = 0x0002;
inline constexpr std::uint32_t kLeftUp = 0x0004;
inline constexpr std::uint32_t kRightDown = 0x0008;
inline constexpr std::uint32_t kRightUp = 0x0010;
inline constexpr std::uint32_t kMiddleDown = 0x0020;
inline constexpr std::uint32_t kMiddleUp = 0x0040;
inline constexpr std::uint32_t kWheel = 0x0800;
inline constexpr std::uint32_t kHWheel = 0x1000;
inline constexpr std::uint32_t kVirtualDesk = 0x4000;
inline constexpr std::uint32_t kAbsolute = 0x8000;
}  // namespace mouse_flags

inline constexpr std::uint32_t kKeyEventKeyUp = 0x0002;

// INPUT_MOUSE: time and dwExtraInfo are always 0.
struct MouseRecord {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::int32_t mouseData = 0;  // wheel amounts are signed; Windows stores them in a 32-bit field
  std::uint32_t dwFlags = 0;
  bool operator==(const MouseRecord&) const = default;
};

// INPUT_KEYBOARD: wScan, time and dwExtraInfo are always 0, no extended-key flag.
struct KeyboardRecord {
  std::uint16_t wVk = 0;
  std::uint32_t dwFlags = 0;  // 0 press, kKeyEventKeyUp release
  bool operator==(const KeyboardRecord&) const = default;
};

using InputRecord = std::variant<MouseRecord, KeyboardRecord>;

// {"type":"mouse","dx":..,"dy":..,"mouseData":..,"dwFlags":..} or
// {"type":"keyboard","wVk":..,"dwFlags":..}: what the recording sink writes.
nlohmann::ordered_json recordToJson(const InputRecord& record);

}  // namespace brisel::input
