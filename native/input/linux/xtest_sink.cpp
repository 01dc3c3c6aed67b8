#include "native/input/linux/xtest_sink.hpp"

#include "native/input/virtual_keys.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace brisel::input {
namespace {

constexpr unsigned kWheelUp = 4, kWheelDown = 5, kWheelLeft = 6, kWheelRight = 7;

struct ButtonMapping {
  std::uint32_t flag;
  unsigned button;
  bool press;
};
constexpr ButtonMapping kButtonFlags[] = {
    {mouse_flags::kLeftDown, 1, true},   {mouse_flags::kLeftUp, 1, false},
    {mouse_flags::kMiddleDown, 2, true}, {mouse_flags::kMiddleUp, 2, false},
    {mouse_flags::kRightDown, 3, true},  {mouse_flags::kRightUp, 3, false},
};

// One wheel click per 120 units (the Windows notch), rounded, at least one when not 0.
int wheelClicks(std::int32_t amount) {
  if (amount == 0) return 0;
  return std::max(1, static_cast<int>(std::lround(std::abs(static_cast<double>(amount)) / 120.0)));
}

// 0..65535 onto 0..size-1 in floating point, so the right and bottom edges are reachable.
int screenCoordinate(std::int32_t absolute, unsigned size) {
  if (size <= 1) return 0;
  double scaled = static_cast<double>(std::clamp(absolute, 0, 65535)) / 65535.0 * (size - 1);
  return static_cast<int>(std::lround(scaled));
}

std::string displayName() {
  const char* name = std::getenv("DISPLAY");
  return name ? name : "";
}

}  // namespace

unsigned long keysymForVirtualKey(std::uint16_t virtualKey) {
  if (virtualKey >= 'A' && virtualKey <= 'Z') return XK_a + (virtualKey - 'A');
  if (virtualKey >= '0' && virtualKey <= '9') return XK_0 + (virtualKey - '0');
  if (virtualKey >= vk::kF1 && virtualKey <= vk::kF24) return XK_F1 + (virtualKey - vk::kF1);
  switch (virtualKey) {
    case vk::kBack: return XK_BackSpace;
    case vk::kTab: return XK_Tab;
    case vk::kReturn: return XK_Return;
    case vk::kShift: return XK_Shift_L;
    case vk::kControl: return XK_Control_L;
    case vk::kMenu: return XK_Alt_L;
    case vk::kEscape: return XK_Escape;
    case vk::kSpace: return XK_space;
    case vk::kPrior: return XK_Prior;
    case vk::kNext: return XK_Next;
    case vk::kEnd: return XK_End;
    case vk::kHome: return XK_Home;
    case vk::kLeft: return XK_Left;
    case vk::kUp: return XK_Up;
    case vk::kRight: return XK_Right;
    case vk::kDown: return XK_Down;
    case vk::kDelete: return XK_Delete;
    case vk::kLWin: return XK_Super_L;
    default: return NoSymbol;
  }
}

XTestSink::~XTestSink() {
  std::lock_guard lock(mutex_);
  if (!display_) return;
  for (const InputRecord& release : held_.takeReleases()) {
    if (const auto* mouse = std::get_if<MouseRecord>(&release)) injectMouse(*mouse);
    else injectKey(std::get<KeyboardRecord>(release));
  }
  XSync(display_, False);
  XCloseDisplay(display_);
}

std::optional<std::string> XTestSink::openDisplay() {
  if (display_) return std::nullopt;
  std::string name = displayName();
  if (name.empty()) return "Remote input needs an X display, and DISPLAY is not set.";
  Display* display = XOpenDisplay(name.c_str());
  if (!display) return "Could not open the X display \"" + name + "\" for remote input.";
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
    XCloseDisplay(display);
    return "The X display \"" + name + "\" has no XTest extension for remote input.";
  }
  display_ = display;
  screen_ = DefaultScreen(display);
  pointerButtons_ = XGetPointerMapping(display, nullptr, 0);
  // The screen may be resized while a session runs: the root window reports it, and reading
  // those reports costs no round trip per move (asking for the size each time cost ~0.2 ms).
  Window root = RootWindow(display, screen_);
  XSelectInput(display, root, StructureNotifyMask);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  width_ = static_cast<unsigned>(attributes.width);
  height_ = static_cast<unsigned>(attributes.height);
  return std::nullopt;
}

void XTestSink::followScreenSize() {
  Window root = RootWindow(display_, screen_);
  while (XEventsQueued(display_, QueuedAfterReading) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (event.type == ConfigureNotify && event.xconfigure.window == root) {
      width_ = static_cast<unsigned>(event.xconfigure.width);
      height_ = static_cast<unsigned>(event.xconfigure.height);
    }
  }
}

std::optional<std::string> XTestSink::inject(const InputRecord& record) {
  std::lock_guard lock(mutex_);
  if (auto failure = openDisplay()) return failure;
  bool ok = std::holds_alternative<MouseRecord>(record) ? injectMouse(std::get<MouseRecord>(record))
                                                         : injectKey(std::get<KeyboardRecord>(record));
  XFlush(display_);
  if (!ok) return "The X display rejected remote input.";
  held_.note(record);
  return std::nullopt;
}

bool XTestSink::button(unsigned number, bool press) {
  // Asking for a button the pointer does not have is an X error; such a press is skipped.
  if (static_cast<int>(number) > pointerButtons_) return true;
  return XTestFakeButtonEvent(display_, number, press ? True : False, CurrentTime) != 0;
}

bool XTestSink::pressAndRelease(unsigned number, int times) {
  for (int i = 0; i < times; ++i)
    if (!button(number, true) || !button(number, false)) return false;
  return true;
}

bool XTestSink::injectMouse(const MouseRecord& mouse) {
  if ((mouse.dwFlags & mouse_flags::kMove) && (mouse.dwFlags & mouse_flags::kAbsolute)) {
    followScreenSize();
    if (!XTestFakeMotionEvent(display_, screen_, screenCoordinate(mouse.dx, width_),
                              screenCoordinate(mouse.dy, height_), CurrentTime))
      return false;
  }
  for (const ButtonMapping& mapping : kButtonFlags)
    if ((mouse.dwFlags & mapping.flag) && !button(mapping.button, mapping.press)) return false;
  if (mouse.dwFlags & mouse_flags::kWheel) {
    // Positive turns the wheel away from the user: the content scrolls up.
    unsigned number = mouse.mouseData > 0 ? kWheelUp : kWheelDown;
    if (!pressAndRelease(number, wheelClicks(mouse.mouseData))) return false;
  }
  if (mouse.dwFlags & mouse_flags::kHWheel) {
    unsigned number = mouse.mouseData > 0 ? kWheelRight : kWheelLeft;
    if (!pressAndRelease(number, wheelClicks(mouse.mouseData))) return false;
  }
  return true;
}

bool XTestSink::injectKey(const KeyboardRecord& key) {
  KeySym keysym = keysymForVirtualKey(key.wVk);
  KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display_, keysym);
  // A key the layout cannot produce has no key code; faking it would be an X error.
  if (keycode == 0) return true;
  bool press = (key.dwFlags & kKeyEventKeyUp) == 0;
  return XTestFakeKeyEvent(display_, keycode, press ? True : False, CurrentTime) != 0;
}

std::shared_ptr<InputSink> makePlatformInputSink() { return std::make_shared<XTestSink>(); }

}  // namespace brisel::input
