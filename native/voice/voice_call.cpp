#include "native/voice/voice_call.hpp"

#include "native/voice/audio_devices.hpp"
#include "native/voice/call_signals.hpp"
#include "native/voice/stun_choice.hpp"

#include <gst/sdp/sdp.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <memory>

namespace brisel::voice {
namespace {

constexpr auto kStepLimit = std::chrono::seconds(5);
constexpr GstClockTime kStateLimit = 5 * GST_SECOND;
// How long the STUN servers of the setting get to answer before the call picks one.
constexpr std::chrono::milliseconds kStunWait{400};

// The microphone and the speaker move audio in pieces of this length, and each piece the
// microphone gives is one Opus frame. Every piece wakes the audio server's client thread and a
// streaming thread or two, and on this kind of machine the waking costs more than the audio work
// (10 ms pieces took a quarter more of a core). One packet a piece leaves evenly spaced, as a
// browser sends them; two frames to a piece would leave in pairs, which the friend's jitter
// buffer reads as jitter and answers with more delay.
constexpr int kPieceMs = 20;

std::atomic<unsigned> callNumber{0};

// The call's streaming threads ask for the priority browsers give their audio threads: on a
// machine busy with a game, each late wake-up of these is heard as delay. Where the user may
// not raise a priority the request is refused and the threads run as before.
constexpr int kAudioThreadNice = -8;

GstBusSyncReply raiseStreamingThread(GstBus*, GstMessage* message, gpointer) {
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_STREAM_STATUS) return GST_BUS_PASS;
  GstStreamStatusType type;
  gst_message_parse_stream_status(message, &type, nullptr);
  // Posted from the thread itself as it starts; on Linux a priority belongs to one thread.
  if (type == GST_STREAM_STATUS_TYPE_ENTER) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kAudioThreadNice);
  return GST_BUS_DROP;
}

}  // namespace

void ensureGstreamer() {
  static std::once_flag once;
  static std::string problem;
  std::call_once(once, [] {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
      problem = std::string("GStreamer could not start: ") + (error ? error->message : "unknown error") + ".";
      g_clear_error(&error);
      return;
    }
    for (const char* element : {"webrtcbin", "nicesrc", "pulsesrc", "pulsesink", "opusenc", "opusdec", "webrtcdsp", "level", "audiomixer"}) {
      GstElementFactory* factory = gst_element_factory_find(element);
      if (!factory) {
        problem = std::string("Voice calls need the GStreamer element \"") + element +
                  "\" (packages gstreamer1.0-plugins-base, -good, -bad, gstreamer1.0-nice, gstreamer1.0-pulseaudio).";
        return;
      }
      gst_object_unref(factory);
    }
    // The first DTLS use of a process makes its certificate (~0.1–0.3 s): do it now, not while
    // the friend waits for the offer.
    if (GstElement* dtls = gst_element_factory_make("dtlsdec", nullptr)) gst_object_unref(dtls);
  });
  if (!problem.empty()) throw VoiceError(problem);
}

namespace {

// libnice finds no address when loopback is the only interface; then it must be named.
bool onlyLoopback() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool other = false;
  for (ifaddrs* item = list; item; item = item->ifa_next) {
    if (!item->ifa_addr || !(item->ifa_flags & IFF_UP) || (item->ifa_flags & IFF_LOOPBACK)) continue;
    if (item->ifa_addr->sa_family == AF_INET || item->ifa_addr->sa_family == AF_INET6) other = true;
  }
  freeifaddrs(list);
  return !other;
}

// A GstPromise answered within kStepLimit, or nothing.
class PromiseWait {
 public:
  PromiseWait() : state_(std::make_shared<State>()) {
    promise_ = gst_promise_new_with_change_func(
        [](GstPromise*, gpointer data) {
          auto* state = static_cast<std::shared_ptr<State>*>(data);
          std::lock_guard lock((*state)->mutex);
          (*state)->done = true;
          (*state)->changed.notify_all();
        },
        new std::shared_ptr<State>(state_), [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
  }
  ~PromiseWait() { gst_promise_unref(promise_); }
  GstPromise* get() const { return promise_; }

  // The reply (owned by the promise), or throws VoiceError naming `step`.
  const GstStructure* reply(const std::string& step) {
    std::unique_lock lock(state_->mutex);
    if (!state_->changed.wait_for(lock, kStepLimit, [&] { return state_->done; }))
      throw VoiceError(step + " did not finish within 5 seconds.");
    lock.unlock();
    if (gst_promise_wait(promise_) != GST_PROMISE_RESULT_REPLIED) throw VoiceError(step + " was interrupted.");
    const GstStructure* reply = gst_promise_get_reply(promise_);
    if (reply && gst_structure_has_field(reply, "error")) {
      GError* error = nullptr;
      gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
      std::string text = step + " failed: " + (error ? error->message : "unknown error") + ".";
      g_clear_error(&error);
      throw VoiceError(text);
    }
    return reply;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
  };
  std::shared_ptr<State> state_;
  GstPromise* promise_;
};

GstWebRTCSessionDescription* parseDescription(const std::string& sdp, GstWebRTCSDPType type, const char* what) {
  GstSDPMessage* message = nullptr;
  gst_sdp_message_new(&message);
  if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(sdp.data()), sdp.size(), message) != GST_SDP_OK ||
      gst_sdp_message_medias_len(message) == 0 || !gst_sdp_message_get_version(message)) {
    gst_sdp_message_free(message);
    throw VoiceError(std::string("The ") + what + " is not a session description with audio.");
  }
  return gst_webrtc_session_description_new(type, message);
}

std::string connectionStateName(int state) {
  switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW: return "new";
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING: return "connecting";
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED: return "connected";
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED: return "disconnected";
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED: return "failed";
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED: return "closed";
  }
  return "unknown";
}

std::string describeError(GstMessage* message) {
  GError* error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  std::string text = error ? error->message : "unknown error";
  g_clear_error(&error);
  const char* source = GST_OBJECT_NAME(GST_MESSAGE_SRC(message));
  std::string name = source ? source : "";
  if (name == "mic")
    return "The microphone could not be used (" + text + "). Check that PulseAudio or PipeWire is running and a microphone is available.";
  if (name == "speaker")
    return "The speaker could not be used (" + text + "). Check that PulseAudio or PipeWire is running.";
  return "The call's audio stopped (" + text + ").";
}

double peakRms(const GstStructure* structure) {
  const GValue* list = gst_structure_get_value(structure, "rms");
  if (!list) return -HUGE_VAL;
  double peak = -HUGE_VAL;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  auto* values = static_cast<GValueArray*>(g_value_get_boxed(list));
  for (guint i = 0; values && i < values->n_values; ++i) peak = std::max(peak, g_value_get_double(g_value_array_get_nth(values, i)));
  G_GNUC_END_IGNORE_DEPRECATIONS
  return peak;
}

std::string gstQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

Call::Call(EventSink events, const VoicePrefs& prefs, bool muted, const std::vector<std::string>& stunServers)
    : events_(std::move(events)), muted_(muted) {
  ensureGstreamer();
  // Asked while the devices start; the answer is needed only when gathering begins.
  std::future<std::optional<std::string>> stun =
      std::async(std::launch::async, [stunServers] { return reachableStunServer(stunServers, kStunWait); });
  std::optional<std::string> speaker = findAudioDevice(DeviceKind::Speaker, prefs.speakerDeviceId, prefs.speakerDeviceLabel);
  // webrtcdsp finds its echo probe by name, process-wide: one name per call.
  probe_ = "brisel-voice-probe-" + std::to_string(++callNumber);
  std::string description =
      // The jitter buffer's default of 200 ms would be most of the mouth-to-ear time; browsers
      // hold tens of milliseconds, and Opus conceals the odd late packet.
      "webrtcbin name=webrtc bundle-policy=max-bundle latency=60 "
      // The microphone branch (device and processing) is a bin of its own, linked to "mute".
      // The microphone's own thread carries its audio all the way out (a queue here would be
      // one more thread waking for every packet). webrtcbin holds its input until the call is
      // negotiated and connected, which would stop the meter meanwhile: the gate drops the
      // packets until the connection is up, passing on only the caps the offer is made from.
      // Complexity 5 costs a quarter of Opus's default 10 here (0.5 % of a core instead of 1.9)
      // and still encodes speech well.
      "volume name=mute ! level name=miclevel interval=100000000 post-messages=true"
      " ! audioconvert ! opusenc bitrate=32000 frame-size=" + std::to_string(kPieceMs) + " complexity=5 ! rtpopuspay pt=111"
      " ! application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,encoding-params=(string)2"
      " ! valve name=gate drop=true drop-mode=forward-sticky-events ! webrtc. "
      // The speaker plays the friend's audio as it arrives (no clock, no mixer waiting on a
      // silent input): its echo probe exists from the start, so the microphone's processing
      // finds it, and the sink starts without data (async=false). An unsynced output never drops
      // audio by itself, so whatever piles up after a stall would stay as added delay for the
      // rest of the call: the leaky queue keeps at most 40 ms waiting for the speaker.
      "funnel name=mix ! queue name=toSpeaker leaky=downstream max-size-buffers=0 max-size-bytes=0 max-size-time=40000000"
      " ! level name=inlevel interval=100000000 post-messages=true ! webrtcechoprobe name=" + probe_ +
      " ! audioconvert ! audioresample ! pulsesink name=speaker buffer-time=40000 latency-time=" + std::to_string(kPieceMs * 1000) + " sync=false async=false" +
      (speaker ? " device=" + gstQuoted(*speaker) : std::string());
  GError* error = nullptr;
  pipeline_ = gst_parse_launch(description.c_str(), &error);
  if (error) {
    std::string text = std::string("The call's audio pipeline could not be built: ") + error->message + ".";
    g_clear_error(&error);
    if (pipeline_) gst_object_unref(pipeline_);
    pipeline_ = nullptr;
    throw VoiceError(text);
  }
  webrtc_ = gst_bin_get_by_name(GST_BIN(pipeline_), "webrtc");
  mute_ = gst_bin_get_by_name(GST_BIN(pipeline_), "mute");
  mixer_ = gst_bin_get_by_name(GST_BIN(pipeline_), "mix");
  g_object_set(mute_, "mute", muted ? TRUE : FALSE, nullptr);
  try {
    microphone_ = makeMicrophone(prefs);
  } catch (const VoiceError&) {
    for (GstElement* element : {webrtc_, mute_, mixer_}) gst_object_unref(element);
    gst_object_unref(pipeline_);
    throw;
  }
  gst_bin_add(GST_BIN(pipeline_), microphone_);
  gst_element_link(microphone_, mute_);
  if (onlyLoopback()) {
    GstWebRTCICE* ice = nullptr;
    g_object_get(webrtc_, "ice-agent", &ice, nullptr);
    gboolean added = FALSE;
    if (ice) g_signal_emit_by_name(ice, "add-local-ip-address", "127.0.0.1", &added);
    if (ice) gst_object_unref(ice);
  }
  {
    GstBus* bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, raiseStreamingThread, nullptr, nullptr);
    gst_object_unref(bus);
  }
  g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(onIceCandidate), this);
  g_signal_connect(webrtc_, "pad-added", G_CALLBACK(onPadAdded), this);
  g_signal_connect(webrtc_, "notify::connection-state", G_CALLBACK(onConnectionState), this);
  g_signal_connect(webrtc_, "notify::ice-connection-state", G_CALLBACK(onIceState), this);

  GstStateChangeReturn started = gst_element_set_state(pipeline_, GST_STATE_PLAYING);
  if (started != GST_STATE_CHANGE_FAILURE) started = gst_element_get_state(pipeline_, nullptr, nullptr, kStateLimit);
  if (started == GST_STATE_CHANGE_FAILURE || started == GST_STATE_CHANGE_ASYNC) {
    GstBus* bus = gst_element_get_bus(pipeline_);
    GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    std::string text = message ? describeError(message)
                               : "The microphone and the speaker did not start within 5 seconds. Check that PulseAudio or PipeWire is running.";
    if (message) gst_message_unref(message);
    gst_object_unref(bus);
    stopping_ = true;
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    for (GstElement* element : {webrtc_, mute_, mixer_}) gst_object_unref(element);
    gst_object_unref(pipeline_);
    throw VoiceError(text);
  }
  if (std::optional<std::string> server = stun.get()) g_object_set(webrtc_, "stun-server", server->c_str(), nullptr);
  busThread_ = std::thread([this] { watchBus(); });
}

Call::~Call() {
  stopping_ = true;
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  if (busThread_.joinable()) busThread_.join();
  for (GstElement* element : {webrtc_, mute_, mixer_}) gst_object_unref(element);
  gst_object_unref(pipeline_);
}

void Call::emit(std::string name, std::string payload) {
  if (!stopping_ && events_) events_(std::move(name), std::move(payload));
}

void Call::report(const std::string& state) {
  {
    std::lock_guard lock(mutex_);
    if (state == lastState_) return;
    // After a failure only the end matters; later ICE noise would read as a second ending.
    if (lastState_ == "failed") return;
    lastState_ = state;
  }
  emit("voice://state", statePayload(state));
}

void Call::fail(const std::string& text) {
  g_printerr("voice: %s\n", text.c_str());
  report("failed");
}

void Call::setLocal(GstWebRTCSessionDescription* description, const char* type) {
  gchar* text = gst_sdp_message_as_text(description->sdp);
  std::string sdp = text;
  g_free(text);
  {
    std::lock_guard lock(mutex_);
    mids_ = mediaIds(sdp);
  }
  // The description goes out before gathering starts: a friend drops candidates that arrive
  // before the description they belong to.
  emit("voice://sdp", sdpPayload(type, sdp));
  PromiseWait wait;
  g_signal_emit_by_name(webrtc_, "set-local-description", description, wait.get());
  wait.reply(std::string("Setting the local ") + type);
}

void Call::setRemote(GstWebRTCSessionDescription* description) {
  PromiseWait wait;
  g_signal_emit_by_name(webrtc_, "set-remote-description", description, wait.get());
  wait.reply("Setting the friend's description");
}

void Call::makeOffer() {
  try {
    PromiseWait wait;
    g_signal_emit_by_name(webrtc_, "create-offer", nullptr, wait.get());
    const GstStructure* reply = wait.reply("Making the offer");
    GstWebRTCSessionDescription* offer = nullptr;
    if (reply) gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
    if (!offer) throw VoiceError("Making the offer gave no description.");
    std::unique_ptr<GstWebRTCSessionDescription, decltype(&gst_webrtc_session_description_free)> owned(offer, gst_webrtc_session_description_free);
    setLocal(offer, "offer");
  } catch (const VoiceError& error) {
    fail(error.what());
    throw;
  }
}

void Call::answer(const std::string& offerSdp) {
  try {
    std::unique_ptr<GstWebRTCSessionDescription, decltype(&gst_webrtc_session_description_free)> offer(
        parseDescription(offerSdp, GST_WEBRTC_SDP_TYPE_OFFER, "offer"), gst_webrtc_session_description_free);
    setRemote(offer.get());
    PromiseWait wait;
    g_signal_emit_by_name(webrtc_, "create-answer", nullptr, wait.get());
    const GstStructure* reply = wait.reply("Making the answer");
    GstWebRTCSessionDescription* answer = nullptr;
    if (reply) gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
    if (!answer) throw VoiceError("Making the answer gave no description.");
    std::unique_ptr<GstWebRTCSessionDescription, decltype(&gst_webrtc_session_description_free)> owned(answer, gst_webrtc_session_description_free);
    // An offer without a usable audio section yields an answer that carries nothing.
    if (gst_sdp_message_medias_len(answer->sdp) == 0 || gst_sdp_media_get_port(gst_sdp_message_get_media(answer->sdp, 0)) == 0)
      throw VoiceError("The offer has no audio this engine can receive (Opus).");
    setLocal(answer, "answer");
  } catch (const VoiceError& error) {
    fail(error.what());
    throw;
  }
}

void Call::setRemoteAnswer(const std::string& sdp) {
  try {
    std::unique_ptr<GstWebRTCSessionDescription, decltype(&gst_webrtc_session_description_free)> answer(
        parseDescription(sdp, GST_WEBRTC_SDP_TYPE_ANSWER, "answer"), gst_webrtc_session_description_free);
    setRemote(answer.get());
  } catch (const VoiceError& error) {
    fail(error.what());
    throw;
  }
}

void Call::addRemoteCandidate(const std::string& candidateJson) {
  std::vector<std::string> mids;
  {
    std::lock_guard lock(mutex_);
    mids = mids_;
  }
  RemoteCandidate candidate;
  try {
    candidate = parseRemoteCandidate(candidateJson, mids);
  } catch (const std::invalid_argument& error) {
    throw VoiceError(error.what());
  }
  if (candidate.candidate.empty()) return;  // the friend finished gathering: nothing to add
  g_signal_emit_by_name(webrtc_, "add-ice-candidate", candidate.mlineIndex, candidate.candidate.c_str());
}

void Call::setMuted(bool muted) {
  muted_ = muted;
  g_object_set(mute_, "mute", muted ? TRUE : FALSE, nullptr);
}

GstElement* Call::makeMicrophone(const VoicePrefs& prefs) const {
  std::optional<std::string> mic = findAudioDevice(DeviceKind::Microphone, prefs.micDeviceId, prefs.micDeviceLabel);
  std::string description =
      "pulsesrc name=mic buffer-time=40000 latency-time=" + std::to_string(kPieceMs * 1000) + (mic ? " device=" + gstQuoted(*mic) : std::string()) +
      " ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000,channels=1"
      " ! webrtcdsp name=dsp probe=" + probe_ + " delay-agnostic=true";
  GError* error = nullptr;
  GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &error);
  if (error || !bin) {
    std::string text = std::string("The microphone could not be prepared: ") + (error ? error->message : "unknown error") + ".";
    g_clear_error(&error);
    if (bin) gst_object_unref(bin);
    throw VoiceError(text);
  }
  gst_object_set_name(GST_OBJECT(bin), "microphone");
  // webrtcdsp reads its switches when it starts: they are set before the bin joins the call.
  GstElement* dsp = gst_bin_get_by_name(GST_BIN(bin), "dsp");
  gst_util_set_object_arg(G_OBJECT(dsp), "noise-suppression-level", prefs.voiceIsolation ? "very-high" : "moderate");
  g_object_set(dsp, "noise-suppression", prefs.suppressesNoise() ? TRUE : FALSE, "echo-cancel",
               prefs.echoCancellation ? TRUE : FALSE, "gain-control", prefs.autoGain ? TRUE : FALSE, nullptr);
  gst_object_unref(dsp);
  return bin;
}

void Call::applyPrefs(const VoicePrefs& prefs) {
  // A new device or new processing switches take a new microphone branch; the connection, the
  // encoder and the speaker stay. The microphone is the pipeline's clock (the audio server's
  // pace keeps the friend's audio even on the speaker; the system's or the speaker's clock let
  // it lag by up to 1.7 s), so the call pauses for the swap and restarts on the new one's clock.
  GstElement* fresh = makeMicrophone(prefs);
  std::lock_guard lock(microphoneMutex_);
  GstElement* old = microphone_;
  // The old branch stops while the call still plays: its thread carries the audio into the
  // connection's sink, which in a paused pipeline holds it, and a held thread never stops.
  gst_element_set_state(old, GST_STATE_NULL);
  gst_element_unlink(old, mute_);
  gst_bin_remove(GST_BIN(pipeline_), old);
  gst_element_set_state(pipeline_, GST_STATE_PAUSED);
  gst_bin_add(GST_BIN(pipeline_), fresh);
  microphone_ = fresh;
  if (!gst_element_link(fresh, mute_)) {
    fail("The microphone could not be switched.");
    return;
  }
  gst_pipeline_auto_clock(GST_PIPELINE(pipeline_));
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) fail("The microphone could not be switched.");
}

void Call::onIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
  auto* self = static_cast<Call*>(data);
  std::vector<std::string> mids;
  {
    std::lock_guard lock(self->mutex_);
    mids = self->mids_;
  }
  self->emit("voice://ice", candidatePayload(candidate, mline, mids));
}

void Call::onPadAdded(GstElement*, GstPad* pad, gpointer data) {
  auto* self = static_cast<Call*>(data);
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC || self->stopping_) return;
  GError* error = nullptr;
  GstElement* decode = gst_parse_bin_from_description(
      "rtpopusdepay ! opusdec plc=true ! audioconvert ! audioresample"
      " ! capsfilter caps=audio/x-raw,format=S16LE,rate=48000,channels=1",
      TRUE, &error);
  if (!decode) {
    self->fail(std::string("The friend's audio cannot be decoded: ") + (error ? error->message : "unknown error"));
    g_clear_error(&error);
    return;
  }
  gst_bin_add(GST_BIN(self->pipeline_), decode);
  GstPad* mixerPad = gst_element_request_pad_simple(self->mixer_, "sink_%u");
  GstPad* decodeSink = gst_element_get_static_pad(decode, "sink");
  GstPad* decodeSrc = gst_element_get_static_pad(decode, "src");
  gst_pad_link(decodeSrc, mixerPad);
  gst_element_sync_state_with_parent(decode);
  if (gst_pad_link(pad, decodeSink) != GST_PAD_LINK_OK) self->fail("The friend's audio could not be connected to the speaker.");
  gst_object_unref(decodeSink);
  gst_object_unref(decodeSrc);
  gst_object_unref(mixerPad);
}

void Call::onConnectionState(GObject* webrtc, GParamSpec*, gpointer data) {
  GstWebRTCPeerConnectionState state;
  g_object_get(webrtc, "connection-state", &state, nullptr);
  auto* self = static_cast<Call*>(data);
  if (state == GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED) {
    if (GstElement* gate = gst_bin_get_by_name(GST_BIN(self->pipeline_), "gate")) {
      g_object_set(gate, "drop", FALSE, nullptr);
      gst_object_unref(gate);
    }
  }
  self->report(connectionStateName(state));
}

void Call::onIceState(GObject* webrtc, GParamSpec*, gpointer data) {
  // The connection state follows ICE, but a failed ICE check is reported even when the
  // DTLS side never started.
  GstWebRTCICEConnectionState state;
  g_object_get(webrtc, "ice-connection-state", &state, nullptr);
  if (state == GST_WEBRTC_ICE_CONNECTION_STATE_FAILED) static_cast<Call*>(data)->report("failed");
}

void Call::watchBus() {
  GstBus* bus = gst_element_get_bus(pipeline_);
  double mic = 0.0;
  // The speaker's meter only speaks while the friend's audio flows: a stream that stops leaves
  // no message, so a quiet spell of 300 ms counts as silence.
  auto heardAt = std::chrono::steady_clock::now();
  while (!stopping_) {
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 100 * GST_MSECOND,
                                                     static_cast<GstMessageType>(GST_MESSAGE_ELEMENT | GST_MESSAGE_ERROR));
    if (!message) continue;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      fail(describeError(message));
    } else if (const GstStructure* structure = gst_message_get_structure(message);
               structure && gst_structure_has_name(structure, "level")) {
      std::string source = GST_OBJECT_NAME(GST_MESSAGE_SRC(message));
      if (source == "inlevel") {
        incoming_ = meterLevel(peakRms(structure));
        heardAt = std::chrono::steady_clock::now();
      } else if (source == "miclevel") {
        mic = muted_ ? 0.0 : meterLevel(peakRms(structure));
        if (std::chrono::steady_clock::now() - heardAt > std::chrono::milliseconds(300)) incoming_ = 0.0;
        // One event per microphone measurement: about 10 per second.
        emit("voice://level", levelPayload(mic, incoming_));
      }
    }
    gst_message_unref(message);
  }
  gst_object_unref(bus);
}

}  // namespace brisel::voice
