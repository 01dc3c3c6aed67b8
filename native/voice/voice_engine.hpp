#pragma once
// The Linux voice engine: one WebRTC audio call at a time on GStreamer's webrtcbin, microphone
// and speaker from the system's audio server. Every method runs on the caller's thread and
// returns once the step is done or has failed (states, promises and devices have time limits);
// events ("voice://sdp", "voice://ice", "voice://state", "voice://level") arrive through the
// sink given at the start, from GStreamer's threads.
#include "native/voice/voice_prefs.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace brisel::voice {

// A step that failed; the text is for the user.
class VoiceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using EventSink = std::function<void(std::string name, std::string payload)>;

class Call;

class VoiceEngine {
 public:
  VoiceEngine();
  ~VoiceEngine();  // hangs up
  VoiceEngine(const VoiceEngine&) = delete;
  VoiceEngine& operator=(const VoiceEngine&) = delete;

  // Kept for the next call; a running call takes the devices and processing switches at once.
  void setPrefs(const VoicePrefs& prefs);
  // Starts a call that makes the offer ("voice://sdp" with type "offer"). A running call is
  // hung up first. `stunServers` as "stun://host:port"; empty: host candidates only.
  void startOffer(EventSink events, const std::vector<std::string>& stunServers);
  // Starts a call that answers `offerSdp` ("voice://sdp" with type "answer").
  void startAnswer(EventSink events, const std::string& offerSdp, const std::vector<std::string>& stunServers);
  void setRemoteAnswer(const std::string& sdp);
  void addRemoteCandidate(const std::string& candidateJson);
  void setMuted(bool muted);
  // Releases the microphone, the speaker and the connection before returning. Idempotent.
  void hangup();

  bool inCall() const;

 private:
  Call& current() const;
  void start(EventSink events, const std::vector<std::string>& stunServers, const std::string* offerSdp);

  mutable std::mutex mutex_;
  VoicePrefs prefs_;
  bool muted_ = false;
  std::unique_ptr<Call> call_;
};

}  // namespace brisel::voice
