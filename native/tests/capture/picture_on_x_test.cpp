// The loop's picture pipeline on a screen whose every pixel is known: a private 1920x1080 Xvfb
// shows solid blocks beside a gradient, with the pointer on one block. Each preset's picture,
// captured, shrunk, converted to YCbCr planes, JPEG-encoded and decoded back, matches a plain
// model of that screen sampled where a bilinear shrink samples it, and shows the pointer where it
// was put. The display is private so that no other test's window can cover the pattern.
#include <gtest/gtest.h>
// Xlib after gtest: its None macro would clash.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "native/capture/jpeg_encoder.hpp"
#include "native/capture/relay_preset.hpp"
#include "native/capture/x_screen_grabber.hpp"
#include "native/capture/yuv_scaler.hpp"
#include "native/tests/capture/jpeg_picture.hpp"

namespace brisel::capture {
namespace {

using testing::Rgb;

// Left of x = 640: four blocks of 270 rows, top to bottom. Right of it: red rises to the right,
// green downwards, blue stays.
const Rgb kPatternBlocks[4] = {{200, 30, 40}, {20, 180, 60}, {30, 50, 210}, {230, 210, 20}};
Rgb pattern(double x, double y) {
  if (x < 640) return kPatternBlocks[static_cast<int>(y) / 270];
  return {static_cast<int>(std::lround((x - 640) * 255 / 1279)), static_cast<int>(std::lround(y * 255 / 1079)), 96};
}
constexpr int kPointerX = 320, kPointerY = 135;  // the middle of the first block

// Xvfb on a display number of its own choosing, ended with the object.
class PrivateDisplay {
 public:
  // Answers an empty text once the display accepts connections, else why not.
  std::string start() {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe for Xvfb";
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24",
                                     "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // Ends with this test program even when it crashes.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      close(fds[0]);
      execvp("Xvfb", argv.data());
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      pid_ = 0;
      return "Xvfb could not be started";
    }
    // Xvfb writes its display number when it is ready.
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return "Xvfb did not say its display number";
    name_ = ":" + number;
    return "";
  }
  ~PrivateDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = 0;
  std::string name_;
};

class PictureOnX : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = new PrivateDisplay;
    failure_ = display_->start();
    if (failure_.empty()) failure_ = showPattern();
  }
  static void TearDownTestSuite() {
    if (connection_) XCloseDisplay(connection_);
    connection_ = nullptr;
    delete display_;
    display_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(failure_, ""); }

  // The pattern in an override-redirect window over the whole screen, and the pointer on it.
  static std::string showPattern() {
    connection_ = XOpenDisplay(display_->name().c_str());
    if (!connection_) return "cannot open " + display_->name();
    Display* d = connection_;
    const Window root = DefaultRootWindow(d);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window window = XCreateWindow(d, root, 0, 0, 1920, 1080, 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect, &attributes);
    XMapRaised(d, window);
    auto* data = static_cast<char*>(std::malloc(1920u * 1080u * 4u));
    XImage* image = XCreateImage(d, DefaultVisual(d, 0), 24, ZPixmap, 0, data, 1920, 1080, 32, 0);
    for (int y = 0; y < 1080; ++y)
      for (int x = 0; x < 1920; ++x) {
        const Rgb c = pattern(x, y);
        XPutPixel(image, x, y, static_cast<unsigned long>(c.r) << 16 | static_cast<unsigned long>(c.g) << 8 | c.b);
      }
    GC gc = XCreateGC(d, window, 0, nullptr);
    XWarpPointer(d, None, root, 0, 0, 0, 0, kPointerX, kPointerY);
    // Mapping is asynchronous: paint until the screen shows the pattern at both ends.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < until) {
      XPutImage(d, window, gc, image, 0, 0, 0, 0, 1920, 1080);
      XSync(d, False);
      shown = true;
      for (auto [x, y] : {std::pair{10, 1070}, std::pair{1910, 10}}) {
        XImage* pixel = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
        shown = shown && pixel && XGetPixel(pixel, 0, 0) == XGetPixel(image, x, y);
        if (pixel) XDestroyImage(pixel);
      }
      if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XFreeGC(d, gc);
    XDestroyImage(image);
    if (!shown) return "the pattern did not appear on " + display_->name();
    // Where the pointer's own pixels sit around its hot spot (an arrow's lie below and right of
    // it, a cross's around it): the reference for where they must appear in the picture.
    XFixesCursorImage* shape = XFixesGetCursorImage(d);
    if (!shape) return "XFixes gives no pointer image on " + display_->name();
    double sumX = 0, sumY = 0, count = 0;
    for (int y = 0; y < shape->height; ++y)
      for (int x = 0; x < shape->width; ++x)
        if ((shape->pixels[y * shape->width + x] >> 24) >= 128) {
          sumX += x - shape->xhot;
          sumY += y - shape->yhot;
          ++count;
        }
    XFree(shape);
    if (count == 0) return "the pointer image is empty";
    pointerCentre_ = {kPointerX + sumX / count, kPointerY + sumY / count};
    return "";
  }

  static testing::DecodedPicture capture(const char* quality, bool drawPointer) {
    GrabberOptions options;
    options.display = display_->name();
    options.drawPointer = drawPointer;
    std::string error;
    auto grabber = XScreenGrabber::open(options, error);
    EXPECT_TRUE(grabber) << error;
    if (!grabber) return {};
    auto screen = grabber->grab(error);
    EXPECT_TRUE(screen) << error;
    if (!screen) return {};
    YuvScaler scaler;
    JpegEncoder encoder;
    const RelayPreset preset = relayPreset(quality);
    const std::string jpeg(encoder.encode(scaler.convert(*screen, preset.widthCap), preset.jpegQuality, error));
    EXPECT_FALSE(jpeg.empty()) << error;
    return testing::decodeJpeg(jpeg);
  }

  static inline PrivateDisplay* display_ = nullptr;
  static inline Display* connection_ = nullptr;
  static inline std::string failure_;
  static inline std::pair<double, double> pointerCentre_;  // on the screen
};

// Pixels of a box around the pointer's place in `picture` far from the block under it.
std::vector<std::pair<int, int>> pointerPixels(const testing::DecodedPicture& picture) {
  const int cx = kPointerX * picture.width / 1920, cy = kPointerY * picture.height / 1080;
  std::vector<std::pair<int, int>> far;
  for (int y = cy - 20; y <= cy + 20; ++y)
    for (int x = cx - 20; x <= cx + 20; ++x)
      if (!testing::near(picture.at(x, y), kPatternBlocks[0], 90)) far.emplace_back(x, y);
  return far;
}

TEST_F(PictureOnX, EachPresetShowsTheScreenShrunkWithThePointerInPlace) {
  struct Case {
    const char* quality;
    int width, height;
  };
  for (const Case& c : {Case{"1080p", 1440, 810}, Case{"720p", 1280, 720}, Case{"480p", 854, 480}}) {
    SCOPED_TRACE(c.quality);
    const testing::DecodedPicture picture = capture(c.quality, true);
    ASSERT_TRUE(picture.ok());
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    // Every pixel away from the region borders (where JPEG blocks ring) and from the pointer,
    // within what JPEG at these qualities loses on a gradient.
    int checked = 0, wrong = 0, worst = 0;
    std::string examples;
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        const double sx = (x + 0.5) * 1920 / picture.width - 0.5, sy = (y + 0.5) * 1080 / picture.height - 0.5;
        const double margin = 40;
        if (std::abs(sx - 639.5) < margin) continue;
        if (sx < 640 && (std::abs(sy - 269.5) < margin || std::abs(sy - 539.5) < margin || std::abs(sy - 809.5) < margin))
          continue;
        if (std::abs(sx - kPointerX) < margin && std::abs(sy - kPointerY) < margin) continue;
        const Rgb expected = pattern(std::max(sx, 0.0), std::max(sy, 0.0)), got = picture.at(x, y);
        ++checked;
        worst = std::max({worst, std::abs(got.r - expected.r), std::abs(got.g - expected.g), std::abs(got.b - expected.b)});
        if (!testing::near(got, expected, 8) && ++wrong <= 5)
          examples += " at " + std::to_string(x) + "," + std::to_string(y) + " " + testing::describe(got) + " not " +
                      testing::describe(expected) + ";";
      }
    EXPECT_GT(checked, picture.width * picture.height / 2);
    EXPECT_EQ(wrong, 0) << "worst channel difference " << worst << ":" << examples;

    // The pointer: dark and light pixels around where it was put, centred where its shape says.
    const auto far = pointerPixels(picture);
    ASSERT_GT(far.size(), 10u);
    double mx = 0, my = 0;
    for (auto [x, y] : far) {
      mx += x;
      my += y;
    }
    mx /= far.size();
    my /= far.size();
    EXPECT_NEAR(mx, pointerCentre_.first * picture.width / 1920.0, 2);
    EXPECT_NEAR(my, pointerCentre_.second * picture.height / 1080.0, 2);
  }
}

TEST_F(PictureOnX, WithoutThePointerItsPlaceShowsTheBlock) {
  const testing::DecodedPicture picture = capture("720p", false);
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(pointerPixels(picture).size(), 0u);
}

}  // namespace
}  // namespace brisel::capture
