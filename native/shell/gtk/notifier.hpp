#pragma once
// System notifications through the desktop's notification service (org.freedesktop.Notifications
// on the session bus). Used by the "notification.show" facility and by the page's own
// Notification API (WebKit's show-notification signal).
#include "native/bridge/answer.hpp"

#include <functional>
#include <string>

namespace brisel::shell {

// `done` (UI thread) gets null on success or the error text.
void showSystemNotification(const std::string& title, const std::string& body, std::function<void(Answer)> done);

}  // namespace brisel::shell
