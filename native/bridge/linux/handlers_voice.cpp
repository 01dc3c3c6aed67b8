#include "native/bridge/command_handlers.hpp"

#include "native/voice/call_signals.hpp"
#include "native/voice/voice_engine.hpp"

#include <cstdlib>

namespace brisel::handlers {
namespace {

using voice::VoiceEngine;
using voice::VoiceError;

// One engine per process; its destructor hangs up when the shell or brisel-cli exits.
VoiceEngine& engine() {
  static VoiceEngine instance;
  return instance;
}

bool requiredBool(const Arguments& args, std::string_view key) {
  const Json& value = args.required(key);
  if (!value.is_boolean()) args.fail(key, "must be true or false.");
  return value.get<bool>();
}

// A copy of the sink set at start-up: the call's threads never read the member while its owner
// replaces it (brisel-cli clears it when its input ends).
voice::EventSink eventsOf(const CallContext& context) { return context.services.events; }

std::vector<std::string> stunSetting(bool wanted) {
  return wanted ? voice::stunServers(std::getenv("BRISEL_STUN_SERVERS")) : std::vector<std::string>{};
}

template <typename Step>
Answer run(Step step, std::string done) {
  try {
    step();
  } catch (const VoiceError& error) {
    return Answer::error(error.what());
  }
  return Answer::text(std::move(done));
}

}  // namespace

Answer voiceSetPrefs(const Arguments& args, const CallContext&) {
  voice::VoicePrefs prefs;
  prefs.noiseSuppression = requiredBool(args, "noiseSuppression");
  prefs.echoCancellation = requiredBool(args, "echoCancellation");
  prefs.autoGain = requiredBool(args, "autoGain");
  prefs.voiceIsolation = requiredBool(args, "voiceIsolation");
  prefs.micDeviceId = args.optionalText("micDeviceId");
  prefs.micDeviceLabel = args.optionalText("micDeviceLabel");
  prefs.speakerDeviceId = args.optionalText("speakerDeviceId");
  prefs.speakerDeviceLabel = args.optionalText("speakerDeviceLabel");
  return run([&] { engine().setPrefs(prefs); }, "voice settings applied");
}

Answer voiceStartOffer(const Arguments& args, const CallContext& context) {
  bool stun = requiredBool(args, "stun");
  return run([&] { engine().startOffer(eventsOf(context), stunSetting(stun)); }, "voice call offered");
}

Answer voiceStartAnswer(const Arguments& args, const CallContext& context) {
  std::string offer = args.requiredText("offerSdp");
  // The answering side needs the same ways out as the offering one.
  return run([&] { engine().startAnswer(eventsOf(context), offer, stunSetting(true)); }, "voice call answered");
}

Answer voiceSetRemoteSdp(const Arguments& args, const CallContext&) {
  std::string sdp = args.requiredText("sdp");
  std::string type = args.requiredText("sdpType");
  if (type != "answer") args.fail("sdpType", "must be \"answer\".");
  return run([&] { engine().setRemoteAnswer(sdp); }, "answer applied");
}

Answer voiceAddRemoteIce(const Arguments& args, const CallContext&) {
  std::string candidate = args.requiredText("candidateJson");
  return run([&] { engine().addRemoteCandidate(candidate); }, "candidate added");
}

Answer voiceSetMuted(const Arguments& args, const CallContext&) {
  bool muted = requiredBool(args, "muted");
  return run([&] { engine().setMuted(muted); }, muted ? "muted" : "unmuted");
}

Answer voiceHangup(const Arguments&, const CallContext&) {
  return run([] { engine().hangup(); }, "voice call ended");
}

}  // namespace brisel::handlers
