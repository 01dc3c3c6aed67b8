/* The benchmark's X client: covers the screen, takes the keyboard focus and prints each key and
 * button event with the wall-clock time it was read, so the reader's own pipe and event loop stay
 * out of the measured time:
 *   ready WIDTH HEIGHT
 *   key-press KEYSYM SECONDS.MICROS | key-release ... | button-press N X Y SECONDS.MICROS | ...
 * Built by run.mjs with `cc stamped_recorder.c -lX11`. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <time.h>

static double wall(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "cannot open the X display\n");
    return 1;
  }
  int screen = DefaultScreen(display);
  Window root = RootWindow(display, screen);
  unsigned width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
  XSetWindowAttributes attributes = {0};
  attributes.override_redirect = True;
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask;
  Window window = XCreateWindow(display, root, 0, 0, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWEventMask, &attributes);
  XMapRaised(display, window);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == MapNotify) break;
  }
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XSync(display, False);
  printf("ready %u %u\n", width, height);
  fflush(stdout);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    double at = wall();
    if (event.type == ButtonPress || event.type == ButtonRelease) {
      printf("%s %u %d %d %.6f\n", event.type == ButtonPress ? "button-press" : "button-release", event.xbutton.button,
             event.xbutton.x, event.xbutton.y, at);
    } else if (event.type == KeyPress || event.type == KeyRelease) {
      const char* name = XKeysymToString(XLookupKeysym(&event.xkey, 0));
      printf("%s %s %.6f\n", event.type == KeyPress ? "key-press" : "key-release", name ? name : "?", at);
    } else {
      continue;
    }
    fflush(stdout);
  }
}
