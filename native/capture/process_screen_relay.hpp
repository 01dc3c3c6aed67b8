#pragma once
// The process's one native screen share, shared by native_screen_start/stop and the shell.
#include <string>

#include "native/capture/screen_relay.hpp"

namespace brisel::capture {

// Stops the running share (if any), then starts this one and waits for its first picture.
// Answers the failure text, or empty when the share runs. A stop that arrives while it starts
// ends it too.
std::string startProcessScreenRelay(RelaySettings settings);

// Stops the running share, if any; answers at once (a POST in flight is abandoned).
void stopProcessScreenRelay();

}  // namespace brisel::capture
