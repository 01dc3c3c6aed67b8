#include "native/shell/gtk/web_engine.hpp"

#include "native/shell/gtk/app_config.hpp"
#include "native/shell/gtk/app_scheme.hpp"
#include "native/shell/gtk/server_cors.hpp"
#include "native/net/server_connection.hpp"

#include <string>
#include <vector>

namespace brisel::shell {

namespace {

std::string folderFor(const char* base) {
  gchar* path = g_build_filename(base, std::string(kAppId).c_str(), nullptr);
  std::string out(path);
  g_free(path);
  return out;
}

WebKitWebView* onCreateWebView(WebKitAutomationSession*, gpointer view) { return WEBKIT_WEB_VIEW(view); }

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  // Must equal the WebDriver capability browserName.
  webkit_application_info_set_name(info, std::string(kProductName).c_str());
  webkit_application_info_set_version(info, 2, 8, 9);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateWebView), view);
}

// The app's own page may notify without asking first, as a desktop app does.
void onInitializeNotificationPermissions(WebKitWebContext* context, gpointer data) {
  const AppContext& app = *static_cast<const AppContext*>(data);
  if (!app.allowNotifications) return;
  WebKitSecurityOrigin* own = webkit_security_origin_new_for_uri((std::string(kOrigin) + "/").c_str());
  GList* allowed = g_list_append(nullptr, own);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free(allowed);
  webkit_security_origin_unref(own);
}

}  // namespace

WebKitWebContext* createWebContext(const AppContext& app) {
  const std::string data = folderFor(g_get_user_data_dir());
  const std::string cache = folderFor(g_get_user_cache_dir());
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);

  webkit_web_context_set_sandbox_enabled(context, TRUE);
  registerAppScheme(context, app);
  g_signal_connect(context, "initialize-notification-permissions", G_CALLBACK(onInitializeNotificationPermissions),
                   const_cast<AppContext*>(&app));
  return context;
}

void allowAutomation(WebKitWebContext* context, WebKitWebView* view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), view);
}

void exemptServerFromCors(WebKitWebView* view) {
  const std::vector<std::string> patterns = corsExemptPatterns(net::processCandidates());
  std::vector<const gchar*> list;
  for (const std::string& pattern : patterns) list.push_back(pattern.c_str());
  list.push_back(nullptr);
  webkit_web_view_set_cors_allowlist(view, list.data());
}

}  // namespace brisel::shell
