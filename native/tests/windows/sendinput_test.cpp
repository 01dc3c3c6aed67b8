// The SendInput sink on a real desktop (under Wine: the X display): absolute moves land where
// the fractions say, buttons and keys are pressed and released, and whatever the sink still
// holds is released when it goes away. The display is 1920x1080 (tools/test-windows).
#include "native/bridge/command_table.hpp"
#include "native/input/input_sink.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace brisel::input {
namespace {

bool isDown(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

// Injected input reaches the desktop's state asynchronously: wait until `check` holds (5 s).
template <typename Check>
bool eventually(Check check) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!check()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

POINT cursor() {
  POINT p{};
  GetCursorPos(&p);
  return p;
}

bool isNear(POINT p, int x, int y) { return std::abs(p.x - x) <= 1 && std::abs(p.y - y) <= 1; }

class SendInputSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    ASSERT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  }
};

TEST_F(SendInputSinkTest, AbsoluteMovesLandOnTheScaledPoint) {
  auto sink = makePlatformInputSink();
  struct Case {
    std::int32_t dx, dy;
    int x, y;
  } cases[] = {{0, 0, 0, 0}, {32768, 32768, 960, 540}, {16384, 49152, 480, 810}, {65535, 65535, 1919, 1079}};
  for (const Case& c : cases) {
    std::uint32_t flags = mouse_flags::kMove | mouse_flags::kAbsolute | mouse_flags::kVirtualDesk;
    ASSERT_EQ(sink->inject(MouseRecord{c.dx, c.dy, 0, flags}), std::nullopt);
    EXPECT_TRUE(eventually([&] { return isNear(cursor(), c.x, c.y); }))
        << c.dx << "," << c.dy << " landed at " << cursor().x << "," << cursor().y;
  }
}

TEST_F(SendInputSinkTest, KeysAndButtonsArePressedThenReleased) {
  auto sink = makePlatformInputSink();
  ASSERT_EQ(sink->inject(KeyboardRecord{VK_SHIFT, 0}), std::nullopt);
  EXPECT_TRUE(eventually([] { return isDown(VK_SHIFT); }));
  ASSERT_EQ(sink->inject(KeyboardRecord{VK_SHIFT, kKeyEventKeyUp}), std::nullopt);
  EXPECT_TRUE(eventually([] { return !isDown(VK_SHIFT); }));

  ASSERT_EQ(sink->inject(MouseRecord{0, 0, 0, mouse_flags::kRightDown}), std::nullopt);
  EXPECT_TRUE(eventually([] { return isDown(VK_RBUTTON); }));
  ASSERT_EQ(sink->inject(MouseRecord{0, 0, 0, mouse_flags::kRightUp}), std::nullopt);
  EXPECT_TRUE(eventually([] { return !isDown(VK_RBUTTON); }));
}

TEST_F(SendInputSinkTest, WhatTheSinkStillHoldsIsReleasedWhenItEnds) {
  {
    auto sink = makePlatformInputSink();
    ASSERT_EQ(sink->inject(KeyboardRecord{VK_CONTROL, 0}), std::nullopt);
    ASSERT_EQ(sink->inject(MouseRecord{0, 0, 0, mouse_flags::kMiddleDown}), std::nullopt);
    ASSERT_TRUE(eventually([] { return isDown(VK_CONTROL) && isDown(VK_MBUTTON); }));
  }
  EXPECT_TRUE(eventually([] { return !isDown(VK_CONTROL) && !isDown(VK_MBUTTON); }));
}

// The whole road of a remote event: the command table decodes it and the real sink moves the
// pointer.
TEST_F(SendInputSinkTest, RemoteControlInputMovesThePointer) {
  Services services{makePlatformInputSink()};
  CallContext context{Injected{}, services};
  Answer answer = dispatch("remote_control_input", R"({"event":{"kind":"move","x":0.75,"y":0.25}})", context);
  ASSERT_TRUE(answer.ok()) << answer.errorText();
  EXPECT_TRUE(eventually([] { return isNear(cursor(), 1440, 270); })) << cursor().x << "," << cursor().y;
}

}  // namespace
}  // namespace brisel::input
