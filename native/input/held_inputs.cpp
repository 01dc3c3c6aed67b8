#include "native/input/held_inputs.hpp"

namespace brisel::input {
namespace {

struct ButtonFlags {
  std::uint32_t down, up;
};
constexpr ButtonFlags kButtons[] = {{mouse_flags::kLeftDown, mouse_flags::kLeftUp},
                                    {mouse_flags::kRightDown, mouse_flags::kRightUp},
                                    {mouse_flags::kMiddleDown, mouse_flags::kMiddleUp}};

}  // namespace

void HeldInputs::note(const InputRecord& record) {
  if (const auto* key = std::get_if<KeyboardRecord>(&record)) {
    if (key->dwFlags & kKeyEventKeyUp) keysDown_.erase(key->wVk);
    else keysDown_.insert(key->wVk);
    return;
  }
  const auto& mouse = std::get<MouseRecord>(record);
  for (const ButtonFlags& button : kButtons) {
    if (mouse.dwFlags & button.down) buttonsDown_.insert(button.up);
    if (mouse.dwFlags & button.up) buttonsDown_.erase(button.up);
  }
}

std::vector<InputRecord> HeldInputs::takeReleases() {
  std::vector<InputRecord> releases;
  for (std::uint32_t up : buttonsDown_) releases.push_back(MouseRecord{0, 0, 0, up});
  for (std::uint16_t key : keysDown_) releases.push_back(KeyboardRecord{key, kKeyEventKeyUp});
  buttonsDown_.clear();
  keysDown_.clear();
  return releases;
}

}  // namespace brisel::input
