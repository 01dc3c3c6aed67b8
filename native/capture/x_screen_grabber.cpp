#include "native/capture/x_screen_grabber.hpp"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace brisel::capture {
namespace {

// X reports request errors through one process-wide handler. Ours is installed once, on top of
// whatever the toolkit installed, and takes only the errors of the grabbers' own connections
// (recorded per connection); every other error goes on to the previous handler.
struct ErrorTrap {
  std::mutex mutex;
  std::vector<std::pair<Display*, int>> lastError;  // connection, last error code (0: none)
  XErrorHandler previous = nullptr;
};
// Never destroyed: a share still stopping at process exit may need it after static destruction.
ErrorTrap& errorTrap() {
  static ErrorTrap* trap = new ErrorTrap;
  return *trap;
}

int onXError(Display* display, XErrorEvent* event) {
  ErrorTrap& trap = errorTrap();
  {
    std::lock_guard lock(trap.mutex);
    for (auto& [d, code] : trap.lastError) {
      if (d == display) {
        code = event->error_code;
        return 0;
      }
    }
  }
  return trap.previous ? trap.previous(display, event) : 0;
}

void watchErrors(Display* display) {
  static std::once_flag installed;
  std::call_once(installed, [] { errorTrap().previous = XSetErrorHandler(onXError); });
  std::lock_guard lock(errorTrap().mutex);
  errorTrap().lastError.emplace_back(display, 0);
}

void unwatchErrors(Display* display) {
  std::lock_guard lock(errorTrap().mutex);
  auto& list = errorTrap().lastError;
  list.erase(std::remove_if(list.begin(), list.end(), [display](const auto& e) { return e.first == display; }), list.end());
}

// The last error of this connection since the previous call (0: none), as far as the replies read
// so far tell: right after a request that waited for its reply, its error is already in.
int takeSeenError(Display* display) {
  std::lock_guard lock(errorTrap().mutex);
  for (auto& [d, code] : errorTrap().lastError) {
    if (d == display) return std::exchange(code, 0);
  }
  return 0;
}

// The same after a round trip, for requests that have no reply.
int takeError(Display* display) {
  XSync(display, False);
  return takeSeenError(display);
}

std::string errorText(Display* display, int code) {
  char text[160] = {};
  XGetErrorText(display, code, text, sizeof text);
  return text;
}

}  // namespace

struct XScreenGrabber::Impl {
  Display* display = nullptr;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  int width = 0, height = 0;
  bool useSharedMemory = true;
  bool drawPointer = true;
  int fixesEventBase = 0;
  bool hasFixes = false;

  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool shmAttached = false;

  // The pointer's shape as premultiplied BGRA words, refreshed when XFixes says it changed.
  bool cursorStale = true;
  std::vector<std::uint32_t> cursor;
  int cursorWidth = 0, cursorHeight = 0, hotX = 0, hotY = 0;

  ~Impl() {
    releaseImage();
    if (display) {
      unwatchErrors(display);
      XCloseDisplay(display);
    }
  }

  void releaseImage() {
    if (shmAttached) {
      XShmDetach(display, &shm);
      XSync(display, False);
      shmAttached = false;
    }
    if (image) {
      if (shm.shmaddr) {
        image->data = nullptr;  // the segment is not the image's to free
        XDestroyImage(image);
        shmdt(shm.shmaddr);
        shm.shmaddr = nullptr;
      } else {
        XDestroyImage(image);  // frees the data it was made with
      }
      image = nullptr;
    }
  }

  bool makeSharedImage(std::string& error) {
    image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shm,
                            static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return false;
    const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height);
    shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shm.shmid < 0) {
      XDestroyImage(image);
      image = nullptr;
      return false;
    }
    void* at = shmat(shm.shmid, nullptr, 0);
    shmctl(shm.shmid, IPC_RMID, nullptr);  // freed once both sides detach
    if (at == reinterpret_cast<void*>(-1)) {
      XDestroyImage(image);
      image = nullptr;
      return false;
    }
    shm.shmaddr = image->data = static_cast<char*>(at);
    shm.readOnly = False;
    XShmAttach(display, &shm);
    if (takeError(display) != 0) {  // e.g. a display on another machine
      image->data = nullptr;
      XDestroyImage(image);
      image = nullptr;
      shmdt(shm.shmaddr);
      shm.shmaddr = nullptr;
      return false;
    }
    shmAttached = true;
    (void)error;
    return true;
  }

  bool makePlainImage(std::string& error) {
    const int bytesPerLine = width * 4;
    char* data = static_cast<char*>(std::malloc(static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(height)));
    if (!data) {
      error = "Out of memory for the screen picture.";
      return false;
    }
    image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, data,
                         static_cast<unsigned>(width), static_cast<unsigned>(height), 32, bytesPerLine);
    if (!image) {
      std::free(data);
      error = "Couldn't prepare the screen picture.";
      return false;
    }
    return true;
  }

  bool prepareImage(std::string& error) {
    releaseImage();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, root, &attributes)) {
      error = "Couldn't read the size of the screen.";
      return false;
    }
    width = attributes.width;
    height = attributes.height;
    visual = attributes.visual;
    depth = attributes.depth;
    bool ready = useSharedMemory && XShmQueryExtension(display) && makeSharedImage(error);
    if (!ready) {
      useSharedMemory = false;
      if (!makePlainImage(error)) return false;
    }
    if (image->bits_per_pixel != 32 || image->red_mask != 0xFF0000 || image->green_mask != 0xFF00 ||
        image->blue_mask != 0xFF || image->byte_order != LSBFirst) {
      error = "Only screens with 24-bit colour can be captured (this one has " + std::to_string(depth) + "-bit).";
      releaseImage();
      return false;
    }
    return true;
  }

  // Follows size changes of the screen and shape changes of the pointer, without a round trip.
  bool followEvents(std::string& error) {
    bool resized = false;
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == ConfigureNotify && event.xconfigure.window == root &&
          (event.xconfigure.width != width || event.xconfigure.height != height)) {
        resized = true;
      } else if (hasFixes && event.type == fixesEventBase + XFixesCursorNotify) {
        cursorStale = true;
      }
    }
    return !resized || prepareImage(error);
  }

  void refreshCursor() {
    cursorStale = false;
    XFixesCursorImage* shape = XFixesGetCursorImage(display);
    if (!shape) {
      cursorWidth = cursorHeight = 0;
      return;
    }
    cursorWidth = shape->width;
    cursorHeight = shape->height;
    hotX = shape->xhot;
    hotY = shape->yhot;
    cursor.resize(static_cast<std::size_t>(cursorWidth) * static_cast<std::size_t>(cursorHeight));
    // XFixes hands each ARGB pixel in an unsigned long (64 bits here).
    for (std::size_t i = 0; i < cursor.size(); ++i) cursor[i] = static_cast<std::uint32_t>(shape->pixels[i]);
    XFree(shape);
  }

  // `where`: the pointer's place, asked for before the picture (its answer is in by now).
  void drawCursor(const Picture& picture, xcb_query_pointer_cookie_t where) {
    xcb_generic_error_t* failure = nullptr;
    xcb_query_pointer_reply_t* place = xcb_query_pointer_reply(XGetXCBConnection(display), where, &failure);
    std::free(failure);
    if (!place) return;
    const int x = place->root_x, y = place->root_y;
    std::free(place);
    if (cursorStale) refreshCursor();
    if (cursorWidth == 0) return;
    const int left = x - hotX, top = y - hotY;
    for (int cy = std::max(0, -top); cy < cursorHeight && top + cy < picture.height; ++cy) {
      auto* row = reinterpret_cast<std::uint32_t*>(picture.row(top + cy));
      const std::uint32_t* src = cursor.data() + static_cast<std::size_t>(cy) * static_cast<std::size_t>(cursorWidth);
      for (int cx = std::max(0, -left); cx < cursorWidth && left + cx < picture.width; ++cx) {
        const std::uint32_t s = src[cx];
        const std::uint32_t alpha = s >> 24;
        if (alpha == 0) continue;
        std::uint32_t& d = row[left + cx];
        if (alpha == 255) {
          d = s & 0x00FFFFFFu;
          continue;
        }
        // Premultiplied "over": source + destination x (1 - alpha), per channel.
        const std::uint32_t keep = 255 - alpha;
        std::uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          const std::uint32_t channel = ((s >> shift) & 0xFF) + (((d >> shift) & 0xFF) * keep + 127) / 255;
          out |= std::min<std::uint32_t>(channel, 255) << shift;
        }
        d = out;
      }
    }
  }
};

XScreenGrabber::XScreenGrabber(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
XScreenGrabber::~XScreenGrabber() = default;

std::unique_ptr<XScreenGrabber> XScreenGrabber::open(const GrabberOptions& options, std::string& error) {
  std::string name = options.display;
  if (name.empty()) {
    const char* variable = std::getenv("DISPLAY");
    name = variable ? variable : "";
  }
  if (name.empty()) {
    error = "Screen capture needs an X display, and DISPLAY is not set.";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->display = XOpenDisplay(name.c_str());
  if (!impl->display) {
    error = "Couldn't open the X display " + name + " for screen capture.";
    return nullptr;
  }
  watchErrors(impl->display);
  impl->root = DefaultRootWindow(impl->display);
  impl->useSharedMemory = options.useSharedMemory;
  impl->drawPointer = options.drawPointer;
  XSelectInput(impl->display, impl->root, StructureNotifyMask);
  int fixesError = 0;
  impl->hasFixes = XFixesQueryExtension(impl->display, &impl->fixesEventBase, &fixesError);
  if (impl->hasFixes) XFixesSelectCursorInput(impl->display, impl->root, XFixesDisplayCursorNotifyMask);
  if (!impl->prepareImage(error)) return nullptr;
  return std::unique_ptr<XScreenGrabber>(new XScreenGrabber(std::move(impl)));
}

bool XScreenGrabber::usesSharedMemory() const { return impl_->useSharedMemory; }

std::optional<Picture> XScreenGrabber::grab(std::string& error) {
  Impl& x = *impl_;
  if (!x.followEvents(error)) return std::nullopt;
  // The pointer's place is asked for before the picture, so that both answers come back in the
  // picture's round trip instead of one round trip each.
  const bool pointer = x.drawPointer && x.hasFixes;
  xcb_query_pointer_cookie_t where{};
  if (pointer) where = xcb_query_pointer(XGetXCBConnection(x.display), static_cast<xcb_window_t>(x.root));
  auto forgetPointer = [&] {
    if (pointer) xcb_discard_reply(XGetXCBConnection(x.display), where.sequence);
  };
  bool got = false;
  if (x.useSharedMemory) {
    // The reply is waited for, so no extra round trip is needed to learn of an error.
    got = XShmGetImage(x.display, x.root, x.image, 0, 0, AllPlanes) && takeSeenError(x.display) == 0;
  } else {
    // Xlib makes the reply's buffer itself; copying it into a kept image (XGetSubImage) would
    // cost a call per pixel, so the fresh image simply replaces the previous one.
    XImage* fresh = XGetImage(x.display, x.root, 0, 0, static_cast<unsigned>(x.width), static_cast<unsigned>(x.height),
                              AllPlanes, ZPixmap);
    if (int code = takeSeenError(x.display); code != 0 || !fresh) {
      if (fresh) XDestroyImage(fresh);
      forgetPointer();
      error = "Couldn't capture the screen" + (code ? ": " + errorText(x.display, code) : std::string()) + ".";
      return std::nullopt;
    }
    XDestroyImage(x.image);
    x.image = fresh;
    got = true;
  }
  if (!got) {
    forgetPointer();
    error = "Couldn't capture the screen.";
    x.prepareImage(error);  // the screen may have changed under us: start afresh next time
    return std::nullopt;
  }
  Picture picture;
  picture.pixels = reinterpret_cast<std::uint8_t*>(x.image->data);
  picture.width = x.width;
  picture.height = x.height;
  picture.stride = static_cast<std::size_t>(x.image->bytes_per_line);
  if (pointer) x.drawCursor(picture, where);
  return picture;
}

}  // namespace brisel::capture
