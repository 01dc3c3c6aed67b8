// The native screen share's cost per picture and per second.
//   brisel-bench-native-capture pictures [ROUNDS]
//     Capture + scale + encode of the 1920x1080 screen, per preset, ROUNDS pictures each (200):
//     median and 95th percentile beside the 33 ms frame budget and beside the anchor measured in
//     the same run, the plain GetImage request (no shared memory) with the same scaler and encoder.
//     Beside them, in the same run, the earlier pipeline (BGRX scale, then the encoder's own colour
//     conversion), and the median of each stage of the loop's pipeline: capture with the pointer,
//     scale + convert to YCbCr planes, JPEG encode.
//   brisel-bench-native-capture loop URL SESSION SECONDS QUALITY
//     The whole loop posting to URL for SECONDS: pictures per second and the process's CPU time
//     as a share of one core; then, for comparison in the same run, the same pacing (next
//     picture 33 ms after the previous POST finished) with the earlier pipeline.
// The screen shows a made-up desktop (gradients, flat panels, fine text-like detail), so that
// the encoder has real work; an empty screen would flatter it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "native/capture/jpeg_encoder.hpp"
#include "native/capture/picture_scaler.hpp"
#include "native/capture/relay_preset.hpp"
#include "native/capture/screen_relay.hpp"
#include "native/capture/x_screen_grabber.hpp"
#include "native/capture/yuv_scaler.hpp"
#include "native/net/server_connection.hpp"

namespace {

using namespace brisel::capture;
using Clock = std::chrono::steady_clock;
constexpr double kBudgetMs = 33.0;

// Puts the made-up desktop on the screen; the connection must stay open while it is shown.
Display* showDesktop() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return nullptr;
  Window root = DefaultRootWindow(d);
  XWindowAttributes a;
  XGetWindowAttributes(d, root, &a);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  Window w = XCreateWindow(d, root, 0, 0, a.width, a.height, 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect, &attributes);
  XMapRaised(d, w);
  XSync(d, False);
  char* data = static_cast<char*>(std::malloc(static_cast<std::size_t>(a.width) * a.height * 4));
  XImage* image = XCreateImage(d, a.visual, a.depth, ZPixmap, 0, data, a.width, a.height, 32, 0);
  unsigned seed = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      unsigned long pixel;
      if (x < 300) {
        pixel = 0x202830;  // side panel
      } else if (y > 200 && y < 900 && x > 400 && x < 1500) {
        // "text": lines of 11 pixels every 18, words of 2x2-pixel marks with gaps between them
        const int cellX = x / 2, cellY = y / 2;
        seed = static_cast<unsigned>(cellX * 73856093u ^ cellY * 19349663u);
        seed = seed * 1103515245u + 12345u;
        const bool inWord = ((x / 7) % 9) != 0;
        const bool ink = (y % 18) < 11 && inWord && ((seed >> 16) & 3) == 0;
        pixel = ink ? 0x303030 : 0xF4F4F0;
      } else {
        pixel = (static_cast<unsigned long>(x * 255 / a.width) << 16) | (static_cast<unsigned long>(y * 255 / a.height) << 8) | 0x80;
      }
      XPutPixel(image, x, y, pixel);
    }
  GC gc = XCreateGC(d, w, 0, nullptr);
  XPutImage(d, w, gc, image, 0, 0, 0, 0, a.width, a.height);
  XSync(d, False);
  XDestroyImage(image);
  return d;
}

struct Figures {
  double median, p95;
  double cpuMedian = 0;  // this thread's CPU time: what a busy machine does not inflate
  double grab = 0, scale = 0, encode = 0;  // median of each stage
};

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

Figures figures(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 95 / 100)]};
}

enum class Path {
  Shared,  // the loop's pipeline: XShm, YCbCr planes straight from the scaler
  Plain,   // the anchor: GetImage, the same scaler and encoder
  Before,  // XShm, BGRX scale, the encoder's own colour conversion (the pipeline this one replaced)
};

Figures measure(Path path, const char* quality, int rounds) {
  GrabberOptions options;
  options.useSharedMemory = path != Path::Plain;
  std::string error;
  auto grabber = XScreenGrabber::open(options, error);
  if (!grabber || grabber->usesSharedMemory() != options.useSharedMemory) {
    std::fprintf(stderr, "cannot open the grabber: %s\n", error.c_str());
    std::exit(1);
  }
  PictureScaler scaler;
  YuvScaler yuvScaler;
  JpegEncoder encoder;
  const RelayPreset preset = relayPreset(quality);
  std::vector<double> ms, cpu, grabMs, scaleMs, encodeMs;
  std::size_t bytes = 0;
  for (int i = 0; i < rounds + 5; ++i) {
    const auto start = Clock::now();
    const double cpuStart = threadCpuMs();
    auto screen = grabber->grab(error);
    const auto grabbed = Clock::now();
    std::string_view jpeg;
    auto scaled = grabbed;
    if (screen && path == Path::Before) {
      const Picture small = scaler.scale(*screen, preset.widthCap);
      scaled = Clock::now();
      jpeg = encoder.encode(small, preset.jpegQuality, error);
    } else if (screen) {
      const Yuv420Picture planes = yuvScaler.convert(*screen, preset.widthCap);
      scaled = Clock::now();
      jpeg = encoder.encode(planes, preset.jpegQuality, error);
    }
    const auto end = Clock::now();
    const double tookCpu = threadCpuMs() - cpuStart;
    if (jpeg.empty()) {
      std::fprintf(stderr, "picture failed: %s\n", error.c_str());
      std::exit(1);
    }
    bytes = jpeg.size();
    if (i >= 5) {  // the first pictures warm caches and buffers
      using Ms = std::chrono::duration<double, std::milli>;
      ms.push_back(Ms(end - start).count());
      cpu.push_back(tookCpu);
      grabMs.push_back(Ms(grabbed - start).count());
      scaleMs.push_back(Ms(scaled - grabbed).count());
      encodeMs.push_back(Ms(end - scaled).count());
    }
  }
  static const char* names[] = {"XShm", "GetImage", "before"};
  std::fprintf(stderr, "  (%s %s: %zu bytes a picture)\n", quality, names[static_cast<int>(path)], bytes);
  Figures f = figures(ms);
  f.cpuMedian = figures(cpu).median;
  f.grab = figures(grabMs).median;
  f.scale = figures(scaleMs).median;
  f.encode = figures(encodeMs).median;
  return f;
}

int pictures(int rounds) {
  Display* desktop = showDesktop();
  if (!desktop) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  std::printf("native capture: capture + scale + encode of 1920x1080, %d pictures per row (ms)\n", rounds);
  std::printf("%-7s %-9s %8s %8s %8s   %-26s %s\n", "preset", "path", "median", "p95", "cpu-med",
              "stages: grab/scale/encode", "beside");
  for (const char* quality : {"1080p", "720p", "480p"}) {
    const Figures shm = measure(Path::Shared, quality, rounds);
    const Figures plain = measure(Path::Plain, quality, rounds);
    const Figures before = measure(Path::Before, quality, rounds);
    auto row = [&](const char* name, const Figures& f, const std::string& beside) {
      char stages[64];
      std::snprintf(stages, sizeof stages, "%.2f / %.2f / %.2f", f.grab, f.scale, f.encode);
      std::printf("%-7s %-9s %8.2f %8.2f %8.2f   %-26s %s\n", quality, name, f.median, f.p95, f.cpuMedian, stages,
                  beside.c_str());
    };
    char text[160];
    std::snprintf(text, sizeof text, "budget %.0f ms: median %.2f of it%s", kBudgetMs, shm.median / kBudgetMs,
                  std::string(quality) == "720p" ? (shm.median <= 8.0 ? "; goal 8 ms: met" : "; goal 8 ms: missed") : "");
    row("XShm", shm, text);
    std::snprintf(text, sizeof text, "anchor; XShm/anchor median ratio %.2f", shm.median / plain.median);
    row("GetImage", plain, text);
    std::snprintf(text, sizeof text, "earlier pipeline; XShm/earlier median ratio %.2f", shm.median / before.median);
    row("before", before, text);
  }
  XCloseDisplay(desktop);
  return 0;
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The earlier pipeline (BGRX scale, the encoder's colour conversion) in a loop paced like the
// share's: each POST 33 ms after the previous one finished, the picture taken during the pause.
struct LoopFigures {
  double perSecond, cpuShare;
  long failed;
};
LoopFigures earlierLoop(const brisel::net::HttpRequest& post, int seconds, const std::string& quality) {
  std::string error;
  auto grabber = XScreenGrabber::open({}, error);
  if (!grabber) {
    std::fprintf(stderr, "cannot open the grabber: %s\n", error.c_str());
    std::exit(1);
  }
  PictureScaler scaler;
  JpegEncoder encoder;
  brisel::net::KeptConnection connection;
  const RelayPreset preset = relayPreset(quality);
  const double cpuBefore = cpuSeconds();
  const auto start = Clock::now(), end = start + std::chrono::seconds(seconds);
  long delivered = 0, failed = 0;
  auto nextPost = start;
  while (Clock::now() < end) {
    auto screen = grabber->grab(error);
    std::string_view jpeg = screen ? encoder.encode(scaler.scale(*screen, preset.widthCap), preset.jpegQuality, error)
                                   : std::string_view();
    std::this_thread::sleep_until(nextPost);
    if (!jpeg.empty() && deliveryFailure(connection.post(post, jpeg)).empty())
      ++delivered;
    else
      ++failed;
    nextPost = Clock::now() + std::chrono::milliseconds(33);
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return {delivered / wall, 100.0 * (cpuSeconds() - cpuBefore) / wall, failed};
}

int loop(const std::string& url, const std::string& session, int seconds, const std::string& quality) {
  Display* desktop = showDesktop();
  if (!desktop) return 1;
  RelaySettings settings;
  settings.post = brisel::net::serverRequest(url, "", session);
  settings.post.headers.emplace_back("Content-Type", "image/jpeg");
  settings.post.timeout = std::chrono::seconds(10);
  settings.quality = quality;
  const double cpuBefore = cpuSeconds();
  const auto start = Clock::now();
  std::string error;
  auto relay = ScreenRelay::start(settings, error);
  if (!relay) {
    std::fprintf(stderr, "start failed: %s\n", error.c_str());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  relay->stop();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = cpuSeconds() - cpuBefore;
  const RelayCounts counts = relay->counts();
  // A busy machine (or a slow server) lowers the pace below 30 a second; the CPU share is also
  // given as it would be at 30, from the CPU spent per picture.
  const double perSecond = counts.delivered / wall, share = 100.0 * cpu / wall;
  std::printf("native capture loop, %s, %d s: %.1f pictures/s, CPU %.1f %% of one core, %.1f %% at 30 pictures/s "
              "(goal under 30 %%), %ld failed, %ld connection(s)\n",
              quality.c_str(), seconds, perSecond, share, share * 30 / perSecond, counts.failed,
              counts.connectionsOpened);
  const LoopFigures earlier = earlierLoop(settings.post, seconds, quality);
  std::printf("  earlier pipeline, same pacing, %s, %d s: %.1f pictures/s, CPU %.1f %% of one core, %.1f %% at 30 "
              "pictures/s, %ld failed\n",
              quality.c_str(), seconds, earlier.perSecond, earlier.cpuShare, earlier.cpuShare * 30 / earlier.perSecond,
              earlier.failed);
  XCloseDisplay(desktop);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "pictures";
  if (mode == "pictures") return pictures(argc > 2 ? std::atoi(argv[2]) : 200);
  if (mode == "loop" && argc == 6) return loop(argv[2], argv[3], std::atoi(argv[4]), argv[5]);
  std::fprintf(stderr, "usage: brisel-bench-native-capture pictures [ROUNDS] | loop URL SESSION SECONDS QUALITY\n");
  return 2;
}
