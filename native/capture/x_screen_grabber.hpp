#pragma once
// Pictures of the whole X screen (the root window) with the pointer drawn in: XShm into one
// shared-memory image kept for the life of the grabber, or, where shared memory is unavailable
// (a remote display, or asked for), the plain GetImage request (Xlib allocates each reply). The pointer
// comes from XFixes; its pixels are converted only when its shape changes.
//
// One grabber belongs to one thread: it has its own display connection.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "native/capture/picture.hpp"

namespace brisel::capture {

struct GrabberOptions {
  std::string display;       // empty: the DISPLAY environment variable
  bool useSharedMemory = true;
  bool drawPointer = true;
};

class XScreenGrabber {
 public:
  // Opens the display and prepares the image; on failure answers nullptr with `error` set to a
  // text for the user ("Screen capture needs an X display, and DISPLAY is not set." ...).
  static std::unique_ptr<XScreenGrabber> open(const GrabberOptions& options, std::string& error);
  ~XScreenGrabber();
  XScreenGrabber(const XScreenGrabber&) = delete;
  XScreenGrabber& operator=(const XScreenGrabber&) = delete;

  // The current screen, valid until the next call; nullopt with `error` set on failure. A change
  // of the screen's size is followed on the next call.
  std::optional<Picture> grab(std::string& error);

  bool usesSharedMemory() const;

  struct Impl;

 private:
  explicit XScreenGrabber(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace brisel::capture
