#pragma once
// The app's own origin, brisel://app/: serves the embedded web content (or, under automation, a
// test folder) with its Content-Type in the HTTP headers, registered as secure and CORS-enabled
// so the page is a secure context that can still fetch plain-HTTP server bases.
#include "native/shell/gtk/app_context.hpp"

#include <webkit2/webkit2.h>

namespace brisel::shell {

void registerAppScheme(WebKitWebContext* context, const AppContext& app);

}  // namespace brisel::shell
