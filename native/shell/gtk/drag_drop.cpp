#include "native/shell/gtk/drag_drop.hpp"

#include "native/bridge/answer.hpp"

namespace brisel::shell {

void DragDropEvents::attach(WebKitWebView* view) {
  view_ = view;
  // Connected before WebKit's own handlers, which keep running (each returns FALSE).
  g_signal_connect(view, "drag-motion", G_CALLBACK(onMotion), this);
  g_signal_connect(view, "drag-leave", G_CALLBACK(onLeave), this);
  g_signal_connect(view, "drag-drop", G_CALLBACK(onDrop), this);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(onData), this);
}

void DragDropEvents::send(const char* type, bool withPaths) {
  Json payload = Json::object();
  payload["type"] = type;
  if (withPaths) payload["paths"] = paths_;
  double zoom = view_ ? webkit_web_view_get_zoom_level(view_) : 1.0;
  if (zoom <= 0) zoom = 1.0;
  payload["position"] = {{"x", x_ / zoom}, {"y", y_ / zoom}};
  emit_("drag-drop", payload.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void DragDropEvents::reset() {
  inside_ = entered_ = dropping_ = havePaths_ = false;
  paths_.clear();
}

gboolean DragDropEvents::onMotion(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer data) {
  auto* self = static_cast<DragDropEvents*>(data);
  self->x_ = x;
  self->y_ = y;
  if (self->pendingLeave_) {  // left and came back before the leave settled
    g_source_remove(self->pendingLeave_);
    self->pendingLeave_ = 0;
  }
  if (!self->inside_) self->inside_ = true;
  if (self->entered_) self->send("over", false);
  else if (self->havePaths_) {
    self->entered_ = true;
    self->send("enter", true);
  }
  return FALSE;
}

// GTK reports a leave right before every drop: the leave is sent only if no drop follows.
void DragDropEvents::onLeave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
  auto* self = static_cast<DragDropEvents*>(data);
  if (!self->inside_ || self->pendingLeave_) return;
  self->pendingLeave_ = g_timeout_add(50, onLeaveSettled, self);
}

gboolean DragDropEvents::onLeaveSettled(gpointer data) {
  auto* self = static_cast<DragDropEvents*>(data);
  self->pendingLeave_ = 0;
  if (!self->dropping_) {
    if (self->entered_) self->send("leave", false);
    self->reset();
  }
  return G_SOURCE_REMOVE;
}

gboolean DragDropEvents::onDrop(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer data) {
  auto* self = static_cast<DragDropEvents*>(data);
  if (self->pendingLeave_) {
    g_source_remove(self->pendingLeave_);
    self->pendingLeave_ = 0;
  }
  self->x_ = x;
  self->y_ = y;
  if (self->havePaths_) {
    self->send("drop", true);
    self->reset();
  } else {
    self->dropping_ = true;  // the paths follow in drag-data-received
  }
  return FALSE;
}

void DragDropEvents::onData(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* selection, guint, guint,
                            gpointer data) {
  auto* self = static_cast<DragDropEvents*>(data);
  std::vector<std::string> paths;
  if (gchar** uris = gtk_selection_data_get_uris(selection)) {
    for (gchar** uri = uris; *uri; ++uri) {
      if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
        paths.emplace_back(path);
        g_free(path);
      }
    }
    g_strfreev(uris);
  }
  self->paths_ = std::move(paths);
  self->havePaths_ = true;
  if (x >= 0 && y >= 0) {
    self->x_ = x;
    self->y_ = y;
  }
  if (self->dropping_) {
    self->send("drop", true);
    self->reset();
  } else if (self->inside_ && !self->entered_) {
    self->entered_ = true;
    self->send("enter", true);
  }
}

}  // namespace brisel::shell
