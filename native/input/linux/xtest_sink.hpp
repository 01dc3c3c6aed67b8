#pragma once
// Linux sink: injects the records with XTest on the X display named by DISPLAY.
#include "native/input/held_inputs.hpp"
#include "native/input/input_sink.hpp"

#include <mutex>

struct _XDisplay;

namespace brisel::input {

class XTestSink : public InputSink {
 public:
  // Opens nothing: the display is opened by the first record (and retried by later ones while
  // it cannot be opened), so a process without DISPLAY can still create the sink.
  XTestSink() = default;
  // Releases whatever this sink still holds pressed, then closes the display.
  ~XTestSink() override;
  XTestSink(const XTestSink&) = delete;
  XTestSink& operator=(const XTestSink&) = delete;

  std::optional<std::string> inject(const InputRecord& record) override;

 private:
  std::optional<std::string> openDisplay();
  void followScreenSize();
  bool injectMouse(const MouseRecord& mouse);
  bool injectKey(const KeyboardRecord& key);
  bool pressAndRelease(unsigned button, int times);
  bool button(unsigned button, bool press);

  std::mutex mutex_;
  _XDisplay* display_ = nullptr;
  int screen_ = 0;
  int pointerButtons_ = 0;
  unsigned width_ = 0, height_ = 0;  // of the X screen, kept current by ConfigureNotify
  HeldInputs held_;
};

// X keysym of a virtual key, or 0 when the model has no such key.
unsigned long keysymForVirtualKey(std::uint16_t virtualKey);

}  // namespace brisel::input
