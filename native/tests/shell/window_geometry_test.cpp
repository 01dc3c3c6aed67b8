// The main window's size enforcement and its placement on the second listed display.
#include "native/shell/gtk/window_geometry.hpp"

#include <gtest/gtest.h>

namespace brisel::shell {
namespace {

const Size kMin{1180, 680};
const Size kFallback{1040, 680};

TEST(EnforcedSize, GrowsOnlyTheDimensionThatIsTooSmall) {
  struct Case {
    std::optional<Size> current;
    std::optional<Size> expected;
  };
  const Case cases[] = {
      {Size{1180, 680}, std::nullopt},           // exactly the minimum
      {Size{1600, 900}, std::nullopt},           // larger
      {Size{900, 900}, Size{1180, 900}},         // too narrow: height kept
      {Size{1400, 500}, Size{1400, 680}},        // too low: width kept
      {Size{800, 400}, Size{1180, 680}},         // both
      {Size{1179, 680}, Size{1180, 680}},        // one pixel short
      {std::nullopt, Size{1180, 680}},           // unreadable: exactly the minimum
  };
  for (const Case& c : cases) EXPECT_EQ(enforcedSize(c.current, kMin), c.expected);
}

TEST(SecondDisplayPlacement, StaysPutWithFewerThanTwoDisplays) {
  EXPECT_EQ(secondDisplayPlacement({}, Size{1180, 680}, kFallback), std::nullopt);
  EXPECT_EQ(secondDisplayPlacement({{0, 0, 1920, 1080}}, Size{1180, 680}, kFallback), std::nullopt);
}

TEST(SecondDisplayPlacement, CentresOnTheSecondListedDisplay) {
  std::vector<Rect> displays{{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}, {0, 1080, 1280, 1024}};
  // (2560-1180)/2 = 690, (1440-680)/2 = 380
  EXPECT_EQ(secondDisplayPlacement(displays, Size{1180, 680}, kFallback), (Point{1920 + 690, 380}));
}

TEST(SecondDisplayPlacement, TruncatesHalvesAndHonoursNegativeOrigins) {
  std::vector<Rect> displays{{0, 0, 1920, 1080}, {-1281, -101, 1281, 1025}};
  // (1281-1180)/2 = 50.5 -> 50; (1025-681)/2 = 172
  EXPECT_EQ(secondDisplayPlacement(displays, Size{1180, 681}, kFallback), (Point{-1281 + 50, -101 + 172}));
}

TEST(SecondDisplayPlacement, ClampsAWindowLargerThanTheDisplayToItsTopLeft) {
  std::vector<Rect> displays{{0, 0, 1920, 1080}, {1920, 200, 1024, 600}};
  EXPECT_EQ(secondDisplayPlacement(displays, Size{1180, 680}, kFallback), (Point{1920, 200}));
  // Larger in one dimension only: that offset alone is clamped.
  std::vector<Rect> narrow{{0, 0, 1920, 1080}, {1920, 0, 1100, 1200}};
  EXPECT_EQ(secondDisplayPlacement(narrow, Size{1180, 680}, kFallback), (Point{1920, 260}));
}

TEST(SecondDisplayPlacement, AssumesTheFallbackSizeWhenTheContentSizeIsUnreadable) {
  std::vector<Rect> displays{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
  // (1920-1040)/2 = 440, (1080-680)/2 = 200
  EXPECT_EQ(secondDisplayPlacement(displays, std::nullopt, kFallback), (Point{1920 + 440, 200}));
}

}  // namespace
}  // namespace brisel::shell
