#include "native/shell/gtk/web_view_policies.hpp"

#include "native/shell/gtk/app_config.hpp"
#include "native/shell/gtk/notifier.hpp"

#include <cstdio>
#include <string>

namespace brisel::shell {

namespace {

bool ownPage(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && std::string_view(uri).starts_with(std::string(kOrigin) + "/");
}

gboolean onPermission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  const AppContext& app = *static_cast<const AppContext*>(data);
  bool allow = false;
  if (ownPage(view)) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) allow = app.allowNotifications;
    else if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) || WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request))
      allow = app.allowMicrophoneAndScreen;
  }
  if (allow) webkit_permission_request_allow(request);
  else webkit_permission_request_deny(request);
  return TRUE;
}

gboolean onShowNotification(WebKitWebView*, WebKitNotification* notification, gpointer) {
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  showSystemNotification(title ? title : "", body ? body : "", [](Answer answer) {
    if (!answer.ok()) std::fprintf(stderr, "[startup] %s\n", answer.errorText().c_str());
  });
  return TRUE;
}

// The app never opens a second window: links meant for the system's handler are diverted by the
// page script's link rule (or opened through the opener facility) before they get here.
GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// A crashed page is reloaded, but not in a loop when it crashes again at once.
void onCrashed(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  static gint64 lastReload = 0;
  const gint64 now = g_get_monotonic_time();
  const bool reload = lastReload == 0 || now - lastReload > 10 * G_USEC_PER_SEC;
  std::fprintf(stderr, "[startup] the web process ended (%s)%s\n",
               reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crash",
               reload ? "; reloading the page" : "");
  if (!reload) return;
  lastReload = now;
  webkit_web_view_reload(view);
}

void onClose(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

}  // namespace

void applyWebViewPolicies(WebKitWebView* view, GtkWindow* window, const AppContext& app) {
  g_signal_connect(view, "permission-request", G_CALLBACK(onPermission), const_cast<AppContext*>(&app));
  g_signal_connect(view, "show-notification", G_CALLBACK(onShowNotification), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(onCreate), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(onCrashed), nullptr);
  if (app.automation) g_signal_connect(view, "close", G_CALLBACK(onClose), window);
}

}  // namespace brisel::shell
