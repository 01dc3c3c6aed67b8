#include "native/shell/gtk/web_view_policies.hpp"

#include "native/shell/gtk/app_config.hpp"
#include "native/shell/gtk/notifier.hpp"
#include "native/shell/gtk/opener.hpp"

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

// window.open and other new-window requests: outside addresses go to the system's handler; the
// app never opens a second window.
GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri && openerTarget(uri) && !std::string_view(uri).starts_with("file:")) openWithSystem(uri);
  return nullptr;
}

void onCrashed(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  std::fprintf(stderr, "[startup] the web process ended (%s); reloading the page\n",
               reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crash");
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
