#include "native/voice/voice_engine.hpp"

#include "native/voice/voice_call.hpp"

namespace brisel::voice {

VoiceEngine::VoiceEngine() = default;

VoiceEngine::~VoiceEngine() { hangup(); }

void VoiceEngine::setPrefs(const VoicePrefs& prefs) {
  std::lock_guard lock(mutex_);
  // The page sends the settings again on unrelated changes: an unchanged set keeps the
  // microphone as it is, without the short gap of a swap.
  bool changed = !(prefs == prefs_);
  prefs_ = prefs;
  if (call_ && changed) call_->applyPrefs(prefs);
  // The settings come before every call: the one-time start-up is paid here, not while the
  // friend waits for the offer.
  ensureGstreamer();
}

void VoiceEngine::start(EventSink events, const std::vector<std::string>& stunServers, const std::string* offerSdp) {
  std::lock_guard lock(mutex_);
  call_.reset();  // one call at a time
  // A new call starts unmuted, as the page unmutes before ringing or accepting.
  muted_ = false;
  auto call = std::make_unique<Call>(std::move(events), prefs_, muted_, stunServers);
  if (offerSdp) call->answer(*offerSdp);
  else call->makeOffer();
  call_ = std::move(call);
}

void VoiceEngine::startOffer(EventSink events, const std::vector<std::string>& stunServers) {
  start(std::move(events), stunServers, nullptr);
}

void VoiceEngine::startAnswer(EventSink events, const std::string& offerSdp, const std::vector<std::string>& stunServers) {
  start(std::move(events), stunServers, &offerSdp);
}

Call& VoiceEngine::current() const {
  if (!call_) throw VoiceError("There is no voice call under way.");
  return *call_;
}

void VoiceEngine::setRemoteAnswer(const std::string& sdp) {
  std::lock_guard lock(mutex_);
  current().setRemoteAnswer(sdp);
}

void VoiceEngine::addRemoteCandidate(const std::string& candidateJson) {
  std::lock_guard lock(mutex_);
  current().addRemoteCandidate(candidateJson);
}

void VoiceEngine::setMuted(bool muted) {
  std::lock_guard lock(mutex_);
  muted_ = muted;
  if (call_) call_->setMuted(muted);
}

void VoiceEngine::hangup() {
  std::unique_ptr<Call> ending;
  {
    std::lock_guard lock(mutex_);
    ending = std::move(call_);
  }
  ending.reset();
}

bool VoiceEngine::inCall() const {
  std::lock_guard lock(mutex_);
  return call_ != nullptr;
}

}  // namespace brisel::voice
