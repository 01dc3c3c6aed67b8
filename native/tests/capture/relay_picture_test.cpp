// The picture pipeline of the native screen share on small pictures: preset values, relay sizes,
// the scaler's arithmetic per channel, the encoder's round trip, and the failure texts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "native/capture/jpeg_encoder.hpp"
#include "native/capture/picture_scaler.hpp"
#include "native/capture/relay_preset.hpp"
#include "native/capture/screen_relay.hpp"
#include "native/tests/capture/bgrx_picture.hpp"
#include "native/tests/capture/jpeg_picture.hpp"

namespace brisel::capture {
namespace {

using testing::BgrxPicture;
using testing::Rgb;

TEST(RelayPreset, WidthCapAndQualityPerPresetWithTheFallbackForOthers) {
  struct Case {
    const char* quality;
    int widthCap, jpegQuality;
  };
  for (const Case& c : {Case{"1080p", 1440, 52}, Case{"720p", 1280, 56}, Case{"480p", 854, 58},
                        Case{"4k", 1280, 56}, Case{"", 1280, 56}, Case{"1080P", 1280, 56}}) {
    RelayPreset preset = relayPreset(c.quality);
    EXPECT_EQ(preset.widthCap, c.widthCap) << c.quality;
    EXPECT_EQ(preset.jpegQuality, c.jpegQuality) << c.quality;
  }
}

TEST(RelayPreset, SizeKeepsTheAspectAndNeverGrows) {
  struct Case {
    PictureSize source;
    int cap;
    PictureSize expected;
  };
  for (const Case& c : {Case{{1920, 1080}, 1440, {1440, 810}}, Case{{1920, 1080}, 1280, {1280, 720}},
                        Case{{1920, 1080}, 854, {854, 480}}, Case{{1366, 768}, 854, {854, 480}},
                        Case{{1280, 1024}, 1440, {1280, 1024}}, Case{{3840, 1080}, 854, {854, 240}},
                        Case{{4, 1}, 2, {2, 1}}, Case{{4000, 1}, 854, {854, 1}}}) {
    EXPECT_EQ(relaySize(c.source, c.cap), c.expected) << c.source.width << "x" << c.source.height << " cap " << c.cap;
  }
}

TEST(PictureScaler, BlendsEachChannelOnItsOwn) {
  // One row of four pixels whose channels run in different directions, halved: each output pixel
  // is the even blend of two neighbours, channel by channel.
  BgrxPicture source(4, 1);
  const int v[4] = {0, 100, 200, 255};
  for (int x = 0; x < 4; ++x) source.set(x, 0, Rgb{v[x] / 2, 255 - v[x], v[x]});
  PictureScaler scaler;
  Picture out = scaler.scale(source.picture, 2);
  ASSERT_EQ(out.width, 2);
  ASSERT_EQ(out.height, 1);
  const Rgb left = BgrxPicture::at(out, 0, 0), right = BgrxPicture::at(out, 1, 0);
  EXPECT_EQ(testing::describe(left), "(25,205,50)");
  EXPECT_EQ(testing::describe(right), "(113,27,227)");
}

TEST(PictureScaler, KeepsFlatBlocksExactAndReusesItsBuffer) {
  // Four quadrants of 40x20 each, scaled to 60 wide: the centre of each quadrant keeps its colour.
  const Rgb colours[4] = {{200, 30, 40}, {20, 180, 60}, {30, 50, 210}, {230, 210, 20}};
  BgrxPicture source(80, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) source.set(x, y, colours[(y / 20) * 2 + x / 40]);
  PictureScaler scaler;
  Picture first = scaler.scale(source.picture, 60);
  ASSERT_EQ(first.width, 60);
  ASSERT_EQ(first.height, 30);
  const int centres[4][2] = {{15, 7}, {45, 7}, {15, 22}, {45, 22}};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(testing::describe(BgrxPicture::at(first, centres[i][0], centres[i][1])), testing::describe(colours[i]));
  Picture second = scaler.scale(source.picture, 60);
  EXPECT_EQ(second.pixels, first.pixels);  // same buffer, nothing allocated for the second picture

  Picture narrow = scaler.scale(source.picture, 80);  // no wider than the cap: the source itself
  EXPECT_EQ(narrow.pixels, source.picture.pixels);
}

TEST(JpegEncoder, RoundTripsColoursAndKeepsItsBuffer) {
  BgrxPicture source(64, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) source.set(x, y, x < 32 ? Rgb{220, 40, 40} : Rgb{40, 60, 220});
  JpegEncoder encoder;
  std::string error;
  std::string_view first = encoder.encode(source.picture, 56, error);
  ASSERT_FALSE(first.empty()) << error;
  const std::string firstBytes(first);
  testing::DecodedPicture decoded = testing::decodeJpeg(firstBytes);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.width, 64);
  EXPECT_EQ(decoded.height, 32);
  EXPECT_TRUE(testing::near(decoded.at(8, 16), {220, 40, 40}, 12)) << testing::describe(decoded.at(8, 16));
  EXPECT_TRUE(testing::near(decoded.at(56, 16), {40, 60, 220}, 12)) << testing::describe(decoded.at(56, 16));

  std::string_view second = encoder.encode(source.picture, 56, error);
  EXPECT_EQ(second.data(), first.data());
  EXPECT_EQ(std::string(second), firstBytes);
  // A lower quality gives a smaller picture of the same content.
  EXPECT_LT(encoder.encode(source.picture, 10, error).size(), firstBytes.size());
}

TEST(ScreenRelay, DeliveryFailureSaysWhatTheServerAnswered) {
  struct Case {
    long status;
    const char* body;
    const char* transportError;
    const char* expected;
  };
  for (const Case& c : {
           Case{200, "{\"ok\":true}", "", ""},
           Case{204, "", "", ""},
           Case{403, "{\"ok\":false,\"error\":\"Invite required.\"}", "",
                "The Brisel server refused the screen picture (HTTP status 403): Invite required."},
           Case{500, "oops", "", "The Brisel server refused the screen picture (HTTP status 500)."},
           Case{404, "{\"ok\":false,\"error\":\"\"}", "", "The Brisel server refused the screen picture (HTTP status 404)."},
           Case{0, "", "Failed to connect to 127.0.0.1 port 9: Connection refused", 
                "Couldn't reach the Brisel server to send the screen picture: Failed to connect to 127.0.0.1 port 9: "
                "Connection refused."},
       }) {
    net::HttpResult result;
    result.status = c.status;
    result.body = c.body;
    result.error = c.transportError;
    EXPECT_EQ(deliveryFailure(result), c.expected) << c.status << " " << c.body;
  }
}

}  // namespace
}  // namespace brisel::capture
