// The native screen share under the lane's Xvfb against the real brisel-server: pictures read back
// and decoded have the preset's size, the colours where they are on screen and the pointer where
// it is; stopping ends the POSTs, a second start replaces the first, refusals say why.
#include <gtest/gtest.h>

#include <sstream>

#include "native/capture/process_screen_relay.hpp"
#include "native/capture/screen_relay.hpp"
#include "native/tests/capture/screen_world.hpp"

namespace brisel::capture {
namespace {

using testing::ColourBlocks;
using testing::DecodedPicture;
using testing::kBlocks;
using testing::RelayServer;
using testing::Rgb;

const char* kAliceBob = "dm-alice-bob";
const char* kAliceCarol = "dm-alice-carol";

class ScreenRelayOnX : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
      skipReason_ = "needs an X display (DISPLAY is not set)";
      return;
    }
    auto binary = testing::serverBinary();
    if (!binary) {
      skipReason_ = "this build has no brisel-server (set BRISEL_SERVER_BIN)";
      return;
    }
    blocks_ = new ColourBlocks;
    skipReason_ = blocks_->show();
    if (!skipReason_.empty()) return;
    server_ = new RelayServer(*binary);
    if (!server_->populate()) setupFailure_ = "the server refused the users or friendships: " + server_->process().log();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete blocks_;
    server_ = nullptr;
    blocks_ = nullptr;
  }
  void SetUp() override {
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
    ASSERT_EQ(setupFailure_, "");
  }

  static RelaySettings settings(const std::string& room, const std::string& quality, std::ostream* diagnostics = nullptr) {
    RelaySettings s;
    s.post = server_->screenPost(room, "alice", "alice");
    s.quality = quality;
    s.diagnostics = diagnostics;
    return s;
  }

  static DecodedPicture newestPicture(const std::string& room, const std::string& viewer) {
    RelayServer::Frame frame = server_->latest(room, "alice", viewer);
    EXPECT_EQ(frame.status, 200);
    EXPECT_FALSE(frame.tag.empty());
    return testing::decodeJpeg(frame.jpeg);
  }

  // The scaled centre of block i.
  static std::pair<int, int> blockCentre(const DecodedPicture& picture, int i) {
    return {((i % 3) * 640 + 320) * picture.width / 1920, ((i / 3) * 540 + 270) * picture.height / 1080};
  }

  static inline std::string skipReason_;
  static inline std::string setupFailure_;
  static inline ColourBlocks* blocks_ = nullptr;
  static inline RelayServer* server_ = nullptr;
};

TEST_F(ScreenRelayOnX, PicturesHaveThePresetSizeAndEachBlockWhereItIsOnScreen) {
  blocks_->movePointer(1910, 1070);  // out of the way of the block centres
  struct Case {
    const char* quality;
    bool sharedMemory;
    int width, height;
  };
  for (const Case& c : {Case{"1080p", true, 1440, 810}, Case{"720p", true, 1280, 720}, Case{"480p", true, 854, 480},
                        Case{"8k", true, 1280, 720}, Case{"1080p", false, 1440, 810}}) {
    SCOPED_TRACE(std::string(c.quality) + (c.sharedMemory ? " shared memory" : " GetImage"));
    RelaySettings s = settings(kAliceBob, c.quality);
    s.grabber.useSharedMemory = c.sharedMemory;
    std::string error;
    auto relay = ScreenRelay::start(s, error);
    ASSERT_TRUE(relay) << error;
    DecodedPicture picture = newestPicture(kAliceBob, "bob");
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
    for (int i = 0; i < 6; ++i) {
      auto [x, y] = blockCentre(picture, i);
      EXPECT_TRUE(testing::near(picture.at(x, y), kBlocks[i], 16))
          << "block " << i << " at " << x << "," << y << " is " << testing::describe(picture.at(x, y));
    }
    relay->stop();
  }
}

TEST_F(ScreenRelayOnX, PicturesFollowOneKeptConnection) {
  std::string error;
  auto relay = ScreenRelay::start(settings(kAliceBob, "480p"), error);
  ASSERT_TRUE(relay) << error;
  RelayServer::Frame now = server_->latest(kAliceBob, "alice", "bob");
  ASSERT_EQ(server_->waitForNewPictures(kAliceBob, "alice", "bob", now.tag, 4).status, 200);
  relay->stop();
  // The server holds five pictures; the stop may cut the last answer short before the relay
  // counted it as delivered.
  EXPECT_GE(relay->counts().delivered, 4);
  EXPECT_EQ(relay->counts().failed, 0);
  EXPECT_EQ(relay->counts().connectionsOpened, 1);
}

// Counts the pixels of a box around (x, y) that are far from `block` (the pointer's pixels).
int pointerPixels(const DecodedPicture& picture, int x, int y, Rgb block) {
  int far = 0;
  for (int dy = -14; dy <= 14; ++dy)
    for (int dx = -14; dx <= 14; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
      if (!testing::near(picture.at(px, py), block, 90)) ++far;
    }
  return far;
}

TEST_F(ScreenRelayOnX, PointerIsDrawnWhereItIs) {
  std::string error;
  auto relay = ScreenRelay::start(settings(kAliceBob, "1080p"), error);
  ASSERT_TRUE(relay) << error;
  // The pointer over block 1, then over block 4; each time two newer pictures make sure one was
  // taken after the move.
  struct Step {
    int block;
    int other;
  };
  for (const Step& step : {Step{1, 4}, Step{4, 1}}) {
    const int x = (step.block % 3) * 640 + 320, y = (step.block / 3) * 540 + 270;
    blocks_->movePointer(x, y);
    RelayServer::Frame now = server_->latest(kAliceBob, "alice", "bob");
    RelayServer::Frame later = server_->waitForNewPictures(kAliceBob, "alice", "bob", now.tag, 2);
    ASSERT_EQ(later.status, 200);
    DecodedPicture picture = testing::decodeJpeg(later.jpeg);
    ASSERT_TRUE(picture.ok());
    auto [px, py] = blockCentre(picture, step.block);
    auto [ox, oy] = blockCentre(picture, step.other);
    EXPECT_GE(pointerPixels(picture, px, py, kBlocks[step.block]), 8) << "no pointer over block " << step.block;
    EXPECT_EQ(pointerPixels(picture, ox, oy, kBlocks[step.other]), 0) << "a pointer left over block " << step.other;
  }
  relay->stop();
  blocks_->movePointer(1910, 1070);
}

TEST_F(ScreenRelayOnX, StopEndsThePosts) {
  std::string error;
  auto relay = ScreenRelay::start(settings(kAliceBob, "480p"), error);
  ASSERT_TRUE(relay) << error;
  const auto stopAsked = std::chrono::steady_clock::now();
  relay->stop();
  EXPECT_LT(std::chrono::steady_clock::now() - stopAsked, std::chrono::milliseconds(500));
  const long delivered = relay->counts().delivered;
  const std::string lastTag = server_->latest(kAliceBob, "alice", "bob").tag;
  // While another share delivers five pictures, the stopped one delivers none.
  auto other = ScreenRelay::start(settings(kAliceCarol, "480p"), error);
  ASSERT_TRUE(other) << error;
  RelayServer::Frame now = server_->latest(kAliceCarol, "alice", "carol");
  ASSERT_EQ(server_->waitForNewPictures(kAliceCarol, "alice", "carol", now.tag, 5).status, 200);
  other->stop();
  EXPECT_EQ(server_->latest(kAliceBob, "alice", "bob").tag, lastTag);
  EXPECT_EQ(relay->counts().delivered, delivered);
}

TEST_F(ScreenRelayOnX, SecondStartReplacesTheFirst) {
  ASSERT_EQ(startProcessScreenRelay(settings(kAliceBob, "480p")), "");
  ASSERT_EQ(startProcessScreenRelay(settings(kAliceCarol, "720p")), "");
  const std::string firstRoomTag = server_->latest(kAliceBob, "alice", "bob").tag;
  RelayServer::Frame now = server_->latest(kAliceCarol, "alice", "carol");
  RelayServer::Frame later = server_->waitForNewPictures(kAliceCarol, "alice", "carol", now.tag, 5);
  ASSERT_EQ(later.status, 200);
  EXPECT_EQ(testing::decodeJpeg(later.jpeg).width, 1280);
  EXPECT_EQ(server_->latest(kAliceBob, "alice", "bob").tag, firstRoomTag);
  stopProcessScreenRelay();
  stopProcessScreenRelay();  // nothing runs: not an error
}

TEST_F(ScreenRelayOnX, RefusalsSayWhy) {
  struct Case {
    const char* name;
    std::function<void(RelaySettings&)> change;
    const char* expected;
  };
  const std::string nothingListens = "http://127.0.0.1:" + std::to_string(brisel::test::free_port());
  const std::vector<Case> cases = {
      {"another user's session", [](RelaySettings& s) { s.post = server_->screenPost(kAliceBob, "alice", "bob"); },
       "The Brisel server refused the screen picture (HTTP status 403): You are signed in as @bob, not @alice."},
      {"a room of two strangers", [](RelaySettings& s) { s.post = server_->screenPost("dm-bob-carol", "bob", "bob"); },
       "The Brisel server refused the screen picture (HTTP status 403): Only friends can use this conversation."},
      {"no session", [](RelaySettings& s) { s.post = server_->screenPost(kAliceBob, "alice", "nobody"); },
       nullptr},
      {"nothing listening",
       [&](RelaySettings& s) { s.post.url = nothingListens + "/screen/dm-alice-bob/alice"; },
       nullptr},
      {"a display that does not exist", [](RelaySettings& s) { s.grabber.display = ":97"; },
       "Couldn't open the X display :97 for screen capture."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RelaySettings s = settings(kAliceBob, "480p");
    c.change(s);
    std::string error;
    auto relay = ScreenRelay::start(s, error);
    EXPECT_FALSE(relay);
    if (c.expected) {
      EXPECT_EQ(error, c.expected);
    } else if (std::string(c.name) == "no session") {
      EXPECT_EQ(error.rfind("The Brisel server refused the screen picture (HTTP status 401)", 0), 0u) << error;
    } else {
      EXPECT_EQ(error.rfind("Couldn't reach the Brisel server to send the screen picture: ", 0), 0u) << error;
      EXPECT_NE(error.find("127.0.0.1"), std::string::npos) << error;
    }
  }
}

TEST_F(ScreenRelayOnX, ServerWithAnInviteRefusesAShareWithout) {
  auto binary = testing::serverBinary();
  RelayServer guarded(*binary, {"--invite", "Lq7mWz2Rt9PaVx4Nc8DkHs3Jf6GbYe5T"}, "Lq7mWz2Rt9PaVx4Nc8DkHs3Jf6GbYe5T");
  ASSERT_TRUE(guarded.populate()) << guarded.process().log();
  RelaySettings s = settings(kAliceBob, "480p");
  s.post = guarded.screenPost(kAliceBob, "alice", "alice");
  std::string error;
  auto relay = ScreenRelay::start(s, error);
  ASSERT_TRUE(relay) << error;  // with the invite it is let in
  relay->stop();

  // The same request without the header and the query parameter.
  s.post = net::serverRequest(guarded.base() + "/screen/dm-alice-bob/alice", "", guarded.session("alice"));
  relay = ScreenRelay::start(s, error);
  EXPECT_FALSE(relay);
  EXPECT_EQ(error, "The Brisel server refused the screen picture (HTTP status 403): Invite required.");
}

TEST_F(ScreenRelayOnX, LaterFailuresAreRetriedAndReportedOnce) {
  auto binary = testing::serverBinary();
  RelayServer own(*binary);
  ASSERT_TRUE(own.populate()) << own.process().log();
  std::ostringstream diagnostics;
  RelaySettings s = settings(kAliceBob, "480p", &diagnostics);
  s.post = own.screenPost(kAliceBob, "alice", "alice");
  std::string error;
  auto relay = ScreenRelay::start(s, error);
  ASSERT_TRUE(relay) << error;

  own.process().terminate();  // the server goes away mid-share
  auto waitFor = [](const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
  };
  ASSERT_TRUE(waitFor([&] { return relay->counts().failed >= 3; }));
  own.process().start();  // back on the same port and data: the loop delivers again
  const long delivered = relay->counts().delivered;
  ASSERT_TRUE(waitFor([&] { return relay->counts().delivered >= delivered + 3; }));
  relay->stop();

  const std::string lines = diagnostics.str();
  EXPECT_EQ(lines.rfind("[capture] Couldn't reach the Brisel server to send the screen picture: ", 0), 0u) << lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
}

// Runs `brisel-cli session` with these lines on its standard input; answers its standard output.
std::string cliSession(const std::string& environment, const std::vector<std::string>& lines) {
  std::string input;
  for (const std::string& line : lines) input += "'" + line + "' ";
  const std::string command = "printf '%s\\n' " + input + "| env " + environment + " " BRISEL_CLI_PATH " session 2>/dev/null";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST_F(ScreenRelayOnX, CommandsThroughTheBridge) {
  const std::string server = "BRISEL_SERVER_URL=" + server_->base() + " BRISEL_SESSION=" + server_->session("alice");
  const std::string start = R"(native_screen_start {"room":"dm-alice-bob","sender":"alice","quality":"480p"})";
  EXPECT_EQ(cliSession(server, {start, "native_screen_stop", "native_screen_stop", R"(native_screen_start {"room":"dm-alice-bob"})"}),
            "{\"answer\":\"Sharing your screen.\",\"command\":\"native_screen_start\"}\n"
            "{\"answer\":\"Stopped sharing your screen.\",\"command\":\"native_screen_stop\"}\n"
            "{\"answer\":\"Stopped sharing your screen.\",\"command\":\"native_screen_stop\"}\n"
            "{\"command\":\"native_screen_start\",\"error\":\"Command \\\"native_screen_start\\\": argument \\\"sender\\\" is missing.\"}\n");
  EXPECT_EQ(testing::decodeJpeg(server_->latest(kAliceBob, "alice", "bob").jpeg).width, 854);
  EXPECT_EQ(cliSession("-u DISPLAY " + server, {start}),
            "{\"command\":\"native_screen_start\",\"error\":\"Screen capture needs an X display, and DISPLAY is not set.\"}\n");
}

}  // namespace
}  // namespace brisel::capture
