#include "native/shell/gtk/app_scheme.hpp"

#include "native/shell/gtk/app_config.hpp"
#include "native/shell/gtk/mime_types.hpp"
#include "native/shell/gtk/web_path.hpp"

#include <string>

namespace brisel::shell {

namespace {

constexpr std::string_view kNotBuiltPage =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Brisel</title>"
    "<meta name=\"color-scheme\" content=\"dark\"></head>"
    "<body style=\"font-family:sans-serif;background:#15171c;color:#e6e8ee;padding:3rem\">"
    "<div id=\"root\"><h1>Brisel</h1><p>The web content was not built. Run <code>make build</code>, "
    "then start Brisel again.</p></div></body></html>";

void respond(WebKitURISchemeRequest* request, GBytes* bytes, const std::string& mimeType, int status,
             const char* reason) {
  gsize size = g_bytes_get_size(bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, mimeType.c_str());
  // fetch() reads the type from the HTTP headers only.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mimeType.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void notFound(WebKitURISchemeRequest* request) {
  static constexpr std::string_view kText = "Not found.";
  GBytes* bytes = g_bytes_new_static(kText.data(), kText.size());
  respond(request, bytes, "text/plain; charset=utf-8", 404, "Not Found");
  g_bytes_unref(bytes);
}

std::optional<std::string> decodedPath(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
  if (!parsed) return std::nullopt;
  std::optional<std::string> out;
  const char* host = g_uri_get_host(parsed);
  if (host && std::string_view(host) == "app") {
    if (char* path = g_uri_unescape_string(g_uri_get_path(parsed), nullptr)) {
      out = path;
      g_free(path);
    }
  }
  g_uri_unref(parsed);
  return out;
}

void handleRequest(WebKitURISchemeRequest* request, gpointer userData) {
  const AppContext& app = *static_cast<const AppContext*>(userData);
  std::optional<std::string> raw = decodedPath(request);
  std::optional<std::string> path = raw ? webFilePath(*raw) : std::nullopt;
  if (!path) return notFound(request);

  if (app.webFolderOverride) {
    std::string full = (*app.webFolderOverride / *path).string();
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(full.c_str(), &contents, &length, nullptr)) return notFound(request);
    GBytes* bytes = g_bytes_new_take(contents, length);
    respond(request, bytes, mimeTypeFor(*path), 200, "OK");
    g_bytes_unref(bytes);
    return;
  }

  auto it = app.webFiles.find(*path);
  if (it != app.webFiles.end()) {
    GBytes* bytes = g_bytes_new_static(it->second.bytes.data(), it->second.bytes.size());
    respond(request, bytes, std::string(it->second.mimeType), 200, "OK");
    g_bytes_unref(bytes);
    return;
  }
  if (app.webFiles.empty() && *path == "index.html") {
    GBytes* bytes = g_bytes_new_static(kNotBuiltPage.data(), kNotBuiltPage.size());
    respond(request, bytes, mimeTypeFor("index.html"), 200, "OK");
    g_bytes_unref(bytes);
    return;
  }
  notFound(request);
}

}  // namespace

void registerAppScheme(WebKitWebContext* context, const AppContext& app) {
  const std::string scheme(kScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), handleRequest,
                                         const_cast<AppContext*>(&app), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace brisel::shell
