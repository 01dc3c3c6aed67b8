#pragma once
// Native drag-and-drop on the web view, delivered to the page as "drag-drop" events: enter (with
// the paths), over, leave, and drop (with the paths). The page's own DOM drop event carries no
// paths in this WebKit, so they come from GTK's drag data.
#include <functional>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace brisel::shell {

class DragDropEvents {
 public:
  // `emit` gets the event name and its JSON payload.
  using Emit = std::function<void(const std::string& event, const std::string& payload)>;

  explicit DragDropEvents(Emit emit) : emit_(std::move(emit)) {}
  void attach(WebKitWebView* view);

 private:
  static gboolean onMotion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void onLeave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
  static gboolean onDrop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void onData(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* data, guint info, guint time,
                     gpointer self);
  static gboolean onLeaveSettled(gpointer self);

  void send(const char* type, bool withPaths);
  void reset();

  Emit emit_;
  WebKitWebView* view_ = nullptr;
  bool inside_ = false;
  bool entered_ = false;
  bool dropping_ = false;
  bool havePaths_ = false;
  guint pendingLeave_ = 0;
  double x_ = 0, y_ = 0;
  std::vector<std::string> paths_;
};

}  // namespace brisel::shell
