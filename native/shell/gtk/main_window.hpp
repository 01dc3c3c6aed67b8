#pragma once
// The one main window (label "main"): title "Brisel", 1180 x 680 at first and never smaller,
// holding the web view. Runs the setup step (size enforcement, placement on the second display)
// and the single-instance hand-over (un-minimise, show, focus).
#include <gtk/gtk.h>
#include <string_view>
#include <webkit2/webkit2.h>

namespace brisel::shell {

class MainWindow {
 public:
  MainWindow(WebKitWebContext* context, WebKitUserContentManager* content, bool automation);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  std::string_view label() const;
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  void show();
  // Setup steps 2 and 3: minimum size, then placement on the second listed display.
  void runSetupStep();
  // A second start: minimum size, un-minimise, show, focus.
  void bringForward();
  void enforceMinimumSize();

  void setFullscreen(bool on);
  bool isFullscreen() const { return fullscreen_; }

 private:
  static gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
  void focus();

  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool fullscreen_ = false;
};

}  // namespace brisel::shell
