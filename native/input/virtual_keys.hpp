#pragma once
// Browser key codes to Windows virtual keys: the one key table of the native layer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brisel::input {

// Virtual-key codes that sinks translate (the rest are letters 65-90, digits 48-57, F1-F24).
namespace vk {
inline constexpr std::uint16_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10, kControl = 0x11,
                               kMenu = 0x12, kEscape = 0x1B, kSpace = 0x20, kPrior = 0x21, kNext = 0x22,
                               kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27,
                               kDown = 0x28, kDelete = 0x2E, kLWin = 0x5B, kF1 = 0x70, kF24 = 0x87;
}  // namespace vk

// The virtual key for a key event, or nothing when the event is to be dropped.
std::optional<std::uint16_t> virtualKeyFor(const std::optional<std::string>& code,
                                           const std::optional<std::string>& key);

// `text` without leading and trailing Unicode white space.
std::string_view trimUnicodeWhiteSpace(std::string_view text);

}  // namespace brisel::input
