// Windows sink: one SendInput call with exactly one INPUT record per record of the model.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "native/input/held_inputs.hpp"
#include "native/input/input_sink.hpp"

#include <mutex>

namespace brisel::input {
namespace {

constexpr const char* kRejected = "Windows rejected remote input.";

INPUT toInput(const InputRecord& record) {
  INPUT input{};
  if (const auto* mouse = std::get_if<MouseRecord>(&record)) {
    input.type = INPUT_MOUSE;
    input.mi.dx = mouse->dx;
    input.mi.dy = mouse->dy;
    input.mi.mouseData = static_cast<DWORD>(mouse->mouseData);  // negative wheel amounts wrap, as Windows expects
    input.mi.dwFlags = mouse->dwFlags;
    input.mi.time = 0;
    input.mi.dwExtraInfo = 0;
  } else {
    const auto& key = std::get<KeyboardRecord>(record);
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key.wVk;
    input.ki.wScan = 0;
    input.ki.dwFlags = key.dwFlags;
    input.ki.time = 0;
    input.ki.dwExtraInfo = 0;
  }
  return input;
}

class SendInputSink : public InputSink {
 public:
  SendInputSink() = default;
  // Releases whatever this sink still holds pressed so nothing stays stuck after the app exits.
  ~SendInputSink() override {
    std::lock_guard lock(mutex_);
    for (const InputRecord& release : held_.takeReleases()) send(release);
  }

  std::optional<std::string> inject(const InputRecord& record) override {
    std::lock_guard lock(mutex_);
    if (!send(record)) return std::string(kRejected);
    held_.note(record);
    return std::nullopt;
  }

 private:
  static bool send(const InputRecord& record) {
    INPUT input = toInput(record);
    return SendInput(1, &input, sizeof(INPUT)) == 1;
  }

  std::mutex mutex_;
  HeldInputs held_;
};

static_assert(MOUSEEVENTF_MOVE == mouse_flags::kMove && MOUSEEVENTF_ABSOLUTE == mouse_flags::kAbsolute &&
              MOUSEEVENTF_VIRTUALDESK == mouse_flags::kVirtualDesk && MOUSEEVENTF_WHEEL == mouse_flags::kWheel &&
              MOUSEEVENTF_HWHEEL == mouse_flags::kHWheel && MOUSEEVENTF_LEFTDOWN == mouse_flags::kLeftDown &&
              MOUSEEVENTF_LEFTUP == mouse_flags::kLeftUp && MOUSEEVENTF_RIGHTDOWN == mouse_flags::kRightDown &&
              MOUSEEVENTF_RIGHTUP == mouse_flags::kRightUp && MOUSEEVENTF_MIDDLEDOWN == mouse_flags::kMiddleDown &&
              MOUSEEVENTF_MIDDLEUP == mouse_flags::kMiddleUp && KEYEVENTF_KEYUP == kKeyEventKeyUp &&
              INPUT_MOUSE == 0 && INPUT_KEYBOARD == 1,
              "the model's flag values are the platform's");

}  // namespace

std::shared_ptr<InputSink> makePlatformInputSink() { return std::make_shared<SendInputSink>(); }

}  // namespace brisel::input
