#pragma once
// The texts the engine exchanges with the page: candidate JSON as a browser's RTCPeerConnection
// writes and reads it, the payloads of the "voice://" events, and the meters' 0..1 scale.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisel::voice {

struct RemoteCandidate {
  std::string candidate;  // "candidate:..." (empty: the end-of-candidates marker)
  unsigned mlineIndex = 0;
};

// Reads `{"candidate":..., "sdpMid":..., "sdpMLineIndex":...}`. The index is taken from
// sdpMLineIndex, else from the position of sdpMid among `mids`. Throws std::invalid_argument
// with a sentence for the user when the text is not such an object.
RemoteCandidate parseRemoteCandidate(std::string_view json, const std::vector<std::string>& mids);

// The "a=mid:" values of an SDP text, one per media section in order ("" when a section has none).
std::vector<std::string> mediaIds(std::string_view sdp);

std::string candidatePayload(const std::string& candidate, unsigned mlineIndex, const std::vector<std::string>& mids);
std::string sdpPayload(std::string_view type, const std::string& sdp);
std::string statePayload(std::string_view state);
std::string levelPayload(double mic, double incoming);

// A level element's RMS in dB on the meters' scale: the linear RMS r becomes
// min(1, sqrt(max(0, r - 0.01)) * 4.2), as the page's own meter computes it.
double meterLevel(double rmsDb);

// The STUN servers of the app's setting from BRISEL_STUN_SERVERS: comma separated "stun:" addresses;
// unset gives the two public defaults, set but empty none. Returned as "stun://host:port".
std::vector<std::string> stunServers(const char* setting);

}  // namespace brisel::voice
