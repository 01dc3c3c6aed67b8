#pragma once
// The one STUN server a call hands to webrtcbin (it takes a single one).
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace brisel::voice {

// Of `servers` ("stun://host:port", in the setting's order), the first that answers a binding
// request within `wait`; all are asked at once, so this takes at most `wait`. When none answers,
// the first (a slow server may still answer webrtcbin later); nullopt for an empty list.
std::optional<std::string> reachableStunServer(const std::vector<std::string>& servers, std::chrono::milliseconds wait);

}  // namespace brisel::voice
