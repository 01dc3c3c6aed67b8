#pragma once
// The shell's definitions of the opaque handles the command table injects into two commands:
// the calling window (owner of the file dialog) and the application (restart and exit).
// Both may only be used on the UI thread; a handler on a worker hands work there with
// g_idle_add.
#include <gtk/gtk.h>

namespace brisel {

struct WindowHandle {
  GtkWindow* window = nullptr;
};

struct AppHandle {
  GtkWindow* mainWindow = nullptr;
  // Ends the event loop (and so the process) from the UI thread.
  void (*quit)() = nullptr;
};

}  // namespace brisel
