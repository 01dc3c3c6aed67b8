#pragma once
// The native end of the bridge in the main web view: receives the page's messages on the script
// message handler, runs commands through the CommandRunner (never on the UI thread) and
// facilities on the UI thread, replies once per call, fails every pending call when the page
// reloads or navigates, and delivers native events, queued until the page is ready.
#include "native/bridge/command_runner.hpp"
#include "native/shell/gtk/app_context.hpp"
#include "native/shell/gtk/event_queue.hpp"
#include "native/shell/gtk/pending_calls.hpp"

#include <functional>
#include <string>
#include <webkit2/webkit2.h>

namespace brisel::shell {

class BridgeHost {
 public:
  // Runs one platform facility on the UI thread; `done` is called once, on the UI thread.
  using FacilityRunner =
      std::function<void(const std::string& facility, const std::string& args, std::function<void(Answer)> done)>;

  BridgeHost(const AppContext& app, CommandRunner& runner, FacilityRunner facilities, Injected injected);
  BridgeHost(const BridgeHost&) = delete;
  BridgeHost& operator=(const BridgeHost&) = delete;

  // Installs the page script and the message handler; call before the view loads anything.
  void attach(WebKitUserContentManager* content, WebKitWebView* view);

  // UI thread only. `payload` is JSON text.
  void emit(std::string event, std::string payload);
  // Any thread (the update watcher's, for "update-available"): hands the event to the UI thread.
  void emitFromAnyThread(std::string event, std::string payload);

 private:
  struct Reply {
    WebKitScriptMessageReply* reply = nullptr;
    JSCContext* context = nullptr;
  };

  static gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  void handle(JSCValue* value, WebKitScriptMessageReply* reply);
  void answerLater(std::uint64_t id, const Answer& answer);
  void finish(std::uint64_t id, const std::string& replyText);
  void pageGone();
  void deliver(const PageEvent& event);
  bool fromOwnPage() const;

  const AppContext& app_;
  CommandRunner& runner_;
  FacilityRunner facilities_;
  Injected injected_;
  std::string token_;
  WebKitWebView* view_ = nullptr;
  PendingCalls<Reply> pending_;
  EventQueue events_;
};

}  // namespace brisel::shell
