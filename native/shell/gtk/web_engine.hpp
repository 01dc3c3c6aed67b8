#pragma once
// The WebKit set-up: the web context with explicit data and cache folders named after the
// application identifier (so local storage persists across restarts), the web process sandbox,
// the app's own scheme, automation (WebDriver) only when the test flag asks for it, and the
// Brisel server exempt from CORS.
#include "native/shell/gtk/app_context.hpp"

#include <webkit2/webkit2.h>

namespace brisel::shell {

WebKitWebContext* createWebContext(const AppContext& app);

// Automation mode: WebDriver sessions drive `view`.
void allowAutomation(WebKitWebContext* context, WebKitWebView* view);

// The page reaches the Brisel server (the native side's server candidates) without CORS
// checks, so its requests need no preflight (server_cors.hpp).
void exemptServerFromCors(WebKitWebView* view);

}  // namespace brisel::shell
