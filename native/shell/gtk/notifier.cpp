#include "native/shell/gtk/notifier.hpp"

#include "native/shell/gtk/app_config.hpp"

#include <gio/gio.h>
#include <memory>

namespace brisel::shell {

namespace {

struct Pending {
  std::string title, body;
  std::function<void(Answer)> done;
};

void failed(std::unique_ptr<Pending> pending, GError* error) {
  std::string text = std::string("System notifications are not available: ") + (error ? error->message : "no reason") + ".";
  if (error) g_error_free(error);
  pending->done(Answer::error(text));
}

void onNotified(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!reply) return failed(std::move(pending), error);
  g_variant_unref(reply);
  pending->done(Answer::value(nullptr));
}

void onBus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (!bus) return failed(std::move(pending), error);
  const std::string app(kProductName);
  GVariant* args = g_variant_new("(susssasa{sv}i)", app.c_str(), 0u, "", pending->title.c_str(),
                                 pending->body.c_str(), nullptr, nullptr, -1);
  g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify", args, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, onNotified, pending.release());
  g_object_unref(bus);
}

}  // namespace

void showSystemNotification(const std::string& title, const std::string& body, std::function<void(Answer)> done) {
  auto* pending = new Pending{title, body, std::move(done)};
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, onBus, pending);
}

}  // namespace brisel::shell
