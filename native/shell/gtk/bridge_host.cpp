#include "native/shell/gtk/bridge_host.hpp"

#include "native/shell/gtk/app_config.hpp"
#include "native/shell/gtk/bridge_message.hpp"
#include "native/shell/gtk/page_script.hpp"

#include <memory>

namespace brisel::shell {

namespace {

void replyText(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

std::string randomToken() {
  std::string token;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    g_snprintf(part, sizeof part, "%08x", g_random_int());
    token += part;
  }
  return token;
}

// A JSON string literal is a JavaScript string literal.
std::string jsString(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

constexpr const char* kPageGoneText = "The page was reloaded before the call finished.";

}  // namespace

BridgeHost::BridgeHost(const AppContext& app, CommandRunner& runner, FacilityRunner facilities, Injected injected)
    : app_(app), runner_(runner), facilities_(std::move(facilities)), injected_(injected), token_(randomToken()) {}

void BridgeHost::attach(WebKitUserContentManager* content, WebKitWebView* view) {
  view_ = view;
  std::string source = pageScript(token_);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  g_signal_connect(content, "script-message-with-reply-received::brisel", G_CALLBACK(onMessage), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandlerName, nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
}

gboolean BridgeHost::onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer self) {
  static_cast<BridgeHost*>(self)->handle(value, reply);
  return TRUE;  // every message is answered, now or later
}

void BridgeHost::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_STARTED) static_cast<BridgeHost*>(self)->pageGone();
}

bool BridgeHost::fromOwnPage() const {
  const char* uri = webkit_web_view_get_uri(view_);
  const std::string prefix = std::string(kOrigin) + "/";
  return uri && std::string_view(uri).starts_with(prefix);
}

void BridgeHost::handle(JSCValue* value, WebKitScriptMessageReply* reply) {
  JSCContext* context = jsc_value_get_context(value);
  // Malformed messages can only come from code that bypasses the page script: they are refused
  // as a rejected call.
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "Bridge message must be JSON text.");
    return;
  }
  // Read as bytes: the text may hold NUL characters and must not be copied twice when large.
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  auto parsed = parseBridgeMessage(std::string_view(data ? data : "", size));
  g_bytes_unref(bytes);

  if (auto* error = std::get_if<BridgeMessageError>(&parsed)) {
    webkit_script_message_reply_return_error_message(reply, error->text.c_str());
    return;
  }
  BridgeCall& call = std::get<BridgeCall>(parsed);
  if (call.token != token_ || !fromOwnPage()) {
    replyText(reply, context, errorReply("The bridge only answers the application's own page."));
    return;
  }
  if (call.kind == BridgeCall::Kind::Ready) {
    replyText(reply, context, successReply("null"));
    for (const PageEvent& event : events_.markReady()) deliver(event);
    return;
  }

  std::uint64_t id = pending_.add(Reply{webkit_script_message_reply_ref(reply),
                                        JSC_CONTEXT(g_object_ref(context))});
  if (call.kind == BridgeCall::Kind::Invoke) {
    runner_.submit(std::move(call.name), std::move(call.args), injected_,
                   [this, id](Answer answer) { answerLater(id, answer); });
  } else {
    facilities_(call.name, call.args, [this, id](Answer answer) { answerLater(id, answer); });
  }
}

void BridgeHost::answerLater(std::uint64_t id, const Answer& answer) {
  struct Completion {
    BridgeHost* host;
    std::uint64_t id;
    std::string text;
  };
  auto* completion = new Completion{this, id, answer.ok() ? successReply(answer.json().dump(-1, ' ', false, Json::error_handler_t::replace)) : errorReply(answer.errorText())};
  auto run = +[](gpointer data) -> gboolean {
    std::unique_ptr<Completion> c(static_cast<Completion*>(data));
    c->host->finish(c->id, c->text);
    return G_SOURCE_REMOVE;
  };
  // Called on a worker: only the main loop may touch the reply. At default priority, ahead of
  // the window's redraws: an idle callback waited behind every frame being drawn.
  if (app_.answerDelayMs > 0) g_timeout_add(app_.answerDelayMs, run, completion);
  else g_idle_add_full(G_PRIORITY_DEFAULT, run, completion, nullptr);
}

void BridgeHost::finish(std::uint64_t id, const std::string& text) {
  std::optional<Reply> reply = pending_.take(id);
  if (!reply) return;  // the page that asked is gone; its call was failed already
  replyText(reply->reply, reply->context, text);
  webkit_script_message_reply_unref(reply->reply);
  g_object_unref(reply->context);
}

void BridgeHost::pageGone() {
  events_.pageGone();
  for (Reply& reply : pending_.takeAll()) {
    webkit_script_message_reply_return_error_message(reply.reply, kPageGoneText);
    webkit_script_message_reply_unref(reply.reply);
    g_object_unref(reply.context);
  }
}

void BridgeHost::emit(std::string event, std::string payload) {
  PageEvent e{std::move(event), std::move(payload)};
  if (events_.offer(e)) deliver(e);
}

void BridgeHost::emitFromAnyThread(std::string event, std::string payload) {
  struct Posted {
    BridgeHost* host;
    std::string event, payload;
  };
  g_idle_add(
      +[](gpointer data) -> gboolean {
        std::unique_ptr<Posted> posted(static_cast<Posted*>(data));
        posted->host->emit(std::move(posted->event), std::move(posted->payload));
        return G_SOURCE_REMOVE;
      },
      new Posted{this, std::move(event), std::move(payload)});
}

void BridgeHost::deliver(const PageEvent& event) {
  if (!view_) return;
  std::string script = std::string("window.") + kDeliverFunction + " && window." + kDeliverFunction + "(" +
                       jsString(event.name) + ", " + jsString(event.payload) + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

}  // namespace brisel::shell
