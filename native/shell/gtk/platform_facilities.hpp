#pragma once
// The platform facilities the page reaches with __BRISEL__.platform(name, args), a namespace of
// their own beside the command table: opener, clipboard, start at login, window, notifications,
// and the hand-over of the signed-in user's server session.
#include "native/bridge/answer.hpp"
#include "native/shell/gtk/main_window.hpp"

#include <functional>
#include <string>

namespace brisel::shell {

// UI thread. `done` is called exactly once on the UI thread (possibly before this returns).
void runPlatformFacility(MainWindow& window, const std::string& facility, const std::string& argsJson,
                         std::function<void(Answer)> done);

}  // namespace brisel::shell
