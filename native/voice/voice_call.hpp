#pragma once
// One call's pipeline: microphone → processing → mute → Opus → webrtcbin → Opus → speaker, and
// the thread that turns the pipeline's messages into "voice://level" and "voice://state".
#include "native/voice/voice_engine.hpp"

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brisel::voice {

// Loads GStreamer and checks the elements a call needs, once per process (the first time takes
// about a second: the plugin registry and the DTLS certificate). Throws VoiceError.
void ensureGstreamer();

class Call {
 public:
  // Builds the pipeline and starts the devices; throws VoiceError with the reason.
  Call(EventSink events, const VoicePrefs& prefs, bool muted, const std::vector<std::string>& stunServers);
  ~Call();  // stops everything before returning
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  void makeOffer();
  void answer(const std::string& offerSdp);
  void setRemoteAnswer(const std::string& sdp);
  void addRemoteCandidate(const std::string& candidateJson);
  void setMuted(bool muted);
  // Swaps the microphone branch in place (device and processing) during the call. Throws
  // VoiceError when the new branch cannot be made; the old one then keeps running.
  void applyPrefs(const VoicePrefs& prefs);

 private:
  static void onIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer self);
  static void onPadAdded(GstElement*, GstPad* pad, gpointer self);
  static void onConnectionState(GObject*, GParamSpec*, gpointer self);
  static void onIceState(GObject*, GParamSpec*, gpointer self);

  void setLocal(GstWebRTCSessionDescription* description, const char* type);
  void setRemote(GstWebRTCSessionDescription* description);
  void fail(const std::string& text);
  void report(const std::string& state);
  void watchBus();
  void emit(std::string name, std::string payload);
  // pulsesrc on the chosen device → webrtcdsp with the switches, in a bin with one source pad.
  GstElement* makeMicrophone(const VoicePrefs& prefs) const;

  EventSink events_;
  GstElement* pipeline_ = nullptr;
  GstElement* webrtc_ = nullptr;
  GstElement* mute_ = nullptr;
  GstElement* microphone_ = nullptr;  // owned by pipeline_
  std::mutex microphoneMutex_;        // one swap at a time
  std::string probe_;
  GstElement* mixer_ = nullptr;  // the funnel the friend's audio joins
  std::atomic<bool> muted_;
  std::atomic<bool> stopping_{false};
  std::atomic<double> incoming_{0.0};
  std::thread busThread_;
  std::mutex mutex_;  // guards mids_ and lastState_
  std::vector<std::string> mids_;
  std::string lastState_;
};

}  // namespace brisel::voice
