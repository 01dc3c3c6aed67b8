#pragma once
// The WebKit set-up: the web context with explicit data and cache folders named after the
// application identifier (so local storage persists across restarts), the web process sandbox,
// the app's own scheme, and automation (WebDriver) only when the test flag asks for it.
#include "native/shell/gtk/app_context.hpp"

#include <webkit2/webkit2.h>

namespace brisel::shell {

WebKitWebContext* createWebContext(const AppContext& app);

// Automation mode: WebDriver sessions drive `view`.
void allowAutomation(WebKitWebContext* context, WebKitWebView* view);

}  // namespace brisel::shell
