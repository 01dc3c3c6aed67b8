// The texts the engine trades with a browser's RTCPeerConnection through the page.
#include "native/voice/call_signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace brisel::voice {
namespace {

const std::vector<std::string> kChromiumMids{"0"};

TEST(RemoteCandidate, ReadsTheJsonABrowserWrites) {
  struct Case {
    const char* json;
    std::vector<std::string> mids;
    const char* candidate;
    unsigned index;
  };
  const Case cases[] = {
      {R"({"candidate":"candidate:1 1 udp 2122260223 127.0.0.1 51000 typ host","sdpMid":"0","sdpMLineIndex":0})", kChromiumMids,
       "candidate:1 1 udp 2122260223 127.0.0.1 51000 typ host", 0},
      // Only the media id: found among the local description's ids.
      {R"({"candidate":"candidate:2 1 udp 1 127.0.0.1 9 typ host","sdpMid":"video1"})", {"audio0", "video1"},
       "candidate:2 1 udp 1 127.0.0.1 9 typ host", 1},
      // The index wins over a media id this side does not know.
      {R"({"candidate":"candidate:3 1 udp 1 127.0.0.1 9 typ host","sdpMid":"x","sdpMLineIndex":2})", kChromiumMids,
       "candidate:3 1 udp 1 127.0.0.1 9 typ host", 2},
      // The end-of-candidates marker.
      {R"({"candidate":"","sdpMid":"0","sdpMLineIndex":0})", kChromiumMids, "", 0},
  };
  for (const Case& c : cases) {
    RemoteCandidate read = parseRemoteCandidate(c.json, c.mids);
    EXPECT_EQ(read.candidate, c.candidate) << c.json;
    EXPECT_EQ(read.mlineIndex, c.index) << c.json;
  }
}

TEST(RemoteCandidate, RefusesWhatIsNoCandidateWithASentence) {
  const std::pair<const char*, const char*> cases[] = {
      {"not json", "The candidate is not a JSON object."},
      {"[1,2]", "The candidate is not a JSON object."},
      {R"({"sdpMid":"0","sdpMLineIndex":0})", "The candidate has no \"candidate\" text."},
      {R"({"candidate":7,"sdpMLineIndex":0})", "The candidate has no \"candidate\" text."},
      {R"({"candidate":"candidate:1 1 udp 1 127.0.0.1 9 typ host"})", "The candidate has neither sdpMLineIndex nor sdpMid."},
      {R"({"candidate":"candidate:1 1 udp 1 127.0.0.1 9 typ host","sdpMid":"audio9"})", "The candidate names an unknown sdpMid \"audio9\"."},
      {R"({"candidate":"candidate:1 1 udp 1 127.0.0.1 9 typ host","sdpMLineIndex":-1})", "The candidate has neither sdpMLineIndex nor sdpMid."},
  };
  for (const auto& [json, text] : cases) {
    try {
      parseRemoteCandidate(json, kChromiumMids);
      ADD_FAILURE() << "accepted " << json;
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), text) << json;
    }
  }
}

TEST(MediaIds, OnePerMediaSectionInOrder) {
  const char* sdp =
      "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\na=group:BUNDLE audio0 video1\r\n"
      "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:audio0\r\n"
      "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n"
      "m=video 9 UDP/TLS/RTP/SAVPF 96\nb=AS:30\na=mid:video1\n";
  EXPECT_EQ(mediaIds(sdp), (std::vector<std::string>{"audio0", "", "video1"}));
  EXPECT_EQ(mediaIds("v=0\r\na=mid:stray\r\n"), std::vector<std::string>{});
}

TEST(EventPayloads, AreTheJsonThePageReads) {
  EXPECT_EQ(candidatePayload("candidate:1 1 UDP 2015363327 127.0.0.1 49341 typ host", 0, {"audio0"}),
            R"({"candidate":{"candidate":"candidate:1 1 UDP 2015363327 127.0.0.1 49341 typ host","sdpMLineIndex":0,"sdpMid":"audio0"}})");
  // A section without an id gives a null sdpMid; the browser then uses the index.
  EXPECT_EQ(candidatePayload("candidate:1", 1, {"audio0"}), R"({"candidate":{"candidate":"candidate:1","sdpMLineIndex":1,"sdpMid":null}})");
  EXPECT_EQ(sdpPayload("offer", "v=0\r\n"), R"({"sdp":"v=0\r\n","type":"offer"})");
  EXPECT_EQ(statePayload("connected"), R"({"state":"connected"})");
  EXPECT_EQ(levelPayload(0.456, 0.0), R"({"incoming":0.0,"mic":0.46})");
}

TEST(MeterLevel, FollowsThePagesMeterScale) {
  // dB RMS → min(1, sqrt(max(0, r - 0.01)) * 4.2) of the linear RMS r.
  const std::pair<double, double> cases[] = {
      {-HUGE_VAL, 0.0},        // digital silence
      {-60.0, 0.0},            // r = 0.001: under the floor
      {-40.0, 0.0},            // r = 0.01: at the floor
      {-33.979400087, 0.42},   // r = 0.02: sqrt(0.01) * 4.2
      {-20.0, 1.0},            // r = 0.1: 1.26, capped
      {0.0, 1.0},
  };
  for (const auto& [db, level] : cases) EXPECT_NEAR(meterLevel(db), level, 1e-6) << db;
}

TEST(StunServers, ComeFromTheAppsSetting) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"", {}},
      {"stun:127.0.0.1:3478", {"stun://127.0.0.1:3478"}},
      {" stun:a.example:1 , stun://b.example:2,,", {"stun://a.example:1", "stun://b.example:2"}},
  };
  for (const auto& [setting, servers] : cases) EXPECT_EQ(stunServers(setting), servers) << setting;
  // Unset: the two public servers of the app's default.
  EXPECT_EQ(stunServers(nullptr), (std::vector<std::string>{"stun://stun.l.google.com:19302", "stun://stun1.l.google.com:19302"}));
}

}  // namespace
}  // namespace brisel::voice
