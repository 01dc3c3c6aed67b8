#pragma once
// What the main web view may do beyond showing the page: the permission table (notifications,
// microphone and screen for the app's own page; nothing else), the page's notifications shown as
// system notifications, new-window requests sent to the system's handler, a crashed web process
// reloaded, and (automation) a WebDriver close ending the app.
#include "native/shell/gtk/app_context.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace brisel::shell {

void applyWebViewPolicies(WebKitWebView* view, GtkWindow* window, const AppContext& app);

}  // namespace brisel::shell
