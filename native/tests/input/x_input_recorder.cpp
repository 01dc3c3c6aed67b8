// brisel-x-input-recorder: covers the X screen with one window, takes the keyboard focus and
// prints every button and key event it receives, one line each, until it is ended:
//   ready WIDTH HEIGHT
//   button-press N X Y | button-release N X Y | key-press KEYSYM | key-release KEYSYM
// With --stamp each event line ends with " SECONDS.MICROS", the wall-clock time it was read, so a
// benchmark leaves the reader's pipe and event loop out of what it measures.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

void endLine(bool stamp) {
  if (stamp) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::printf(" %lld.%06ld", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const bool stamp = argc > 1 && std::strcmp(argv[1], "--stamp") == 0;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the X display\n");
    return 1;
  }
  int screen = DefaultScreen(display);
  Window root = RootWindow(display, screen);
  unsigned width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;  // no window manager moves or decorates it
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask;
  Window window = XCreateWindow(display, root, 0, 0, width, height, 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
  XMapRaised(display, window);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == MapNotify) break;
  }
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  std::printf("ready %u %u\n", width, height);
  std::fflush(stdout);

  for (XEvent event;;) {
    XNextEvent(display, &event);
    switch (event.type) {
      case ButtonPress:
      case ButtonRelease:
        std::printf("%s %u %d %d", event.type == ButtonPress ? "button-press" : "button-release",
                    event.xbutton.button, event.xbutton.x, event.xbutton.y);
        break;
      case KeyPress:
      case KeyRelease: {
        KeySym keysym = XLookupKeysym(&event.xkey, 0);
        const char* name = XKeysymToString(keysym);
        std::printf("%s %s", event.type == KeyPress ? "key-press" : "key-release", name ? name : "?");
        break;
      }
      default:
        continue;
    }
    endLine(stamp);
    std::fflush(stdout);
  }
}
