#include "native/shell/gtk/main_window.hpp"

#include "native/shell/gtk/app_config.hpp"
#include "native/shell/gtk/window_geometry.hpp"

#include <gdk/gdkx.h>
#include <string>

namespace brisel::shell {

namespace {

// Sizes and display rectangles are both read in GDK's application pixels, so the placement
// maths stays consistent whatever the display's scale.
std::optional<Size> contentSize(GtkWindow* window) {
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  if (width <= 0 || height <= 0) return std::nullopt;
  return Size{width, height};
}

std::vector<Rect> displays() {
  std::vector<Rect> list;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return list;
  int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (!monitor) continue;
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    list.push_back(Rect{geometry.x, geometry.y, geometry.width, geometry.height});
  }
  return list;
}

}  // namespace

MainWindow::MainWindow(WebKitWebContext* context, WebKitUserContentManager* content, bool automation) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  const std::string title(kWindowTitle);
  gtk_window_set_title(window_, title.c_str());
  gtk_window_set_role(window_, std::string(kMainWindowLabel).c_str());
  gtk_window_set_default_size(window_, kMinWidth, kMinHeight);
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                       content, "is-controlled-by-automation", automation ? TRUE : FALSE,
                                       nullptr));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "window-state-event", G_CALLBACK(onWindowState), this);
  // Closing the main window ends the event loop and the process.
  g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
}

std::string_view MainWindow::label() const { return kMainWindowLabel; }

void MainWindow::show() {
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void MainWindow::enforceMinimumSize() {
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (std::optional<Size> target = enforcedSize(contentSize(window_), Size{kMinWidth, kMinHeight}))
    gtk_window_resize(window_, target->width, target->height);
}

void MainWindow::runSetupStep() {
  enforceMinimumSize();
  std::optional<Point> place =
      secondDisplayPlacement(displays(), contentSize(window_), Size{kFallbackWidth, kFallbackHeight});
  if (!place) return;  // a single display: the window stays where the system put it
  gtk_window_move(window_, place->x, place->y);
  focus();
}

void MainWindow::bringForward() {
  enforceMinimumSize();
  gtk_window_deiconify(window_);
  gtk_widget_show(GTK_WIDGET(window_));
  focus();
}

void MainWindow::focus() {
  // A real X server time stamp: window managers refuse focus for GDK_CURRENT_TIME requests
  // that look older than the user's last action.
  guint32 time = GDK_CURRENT_TIME;
  GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_));
  if (gdkWindow && GDK_IS_X11_WINDOW(gdkWindow)) time = gdk_x11_get_server_time(gdkWindow);
  gtk_window_present_with_time(window_, time);
}

void MainWindow::setFullscreen(bool on) {
  if (on) gtk_window_fullscreen(window_);
  else gtk_window_unfullscreen(window_);
}

gboolean MainWindow::onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  static_cast<MainWindow*>(self)->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

}  // namespace brisel::shell
