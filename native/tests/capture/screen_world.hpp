#pragma once
// What the capture loop tests stand on: the lane's X display with a known picture on it (six
// solid colour blocks filling the screen, in an override-redirect window the window manager
// leaves alone), and the real brisel-server on loopback with alice, bob and carol, where alice is
// a friend of bob and of carol. Pictures are read back the way a viewer reads them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <curl/curl.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "native/capture/screen_relay.hpp"
#include "native/net/http_client.hpp"
#include "native/net/server_connection.hpp"
#include "native/tests/capture/jpeg_picture.hpp"
#include "server/tests/server_process.hpp"

namespace brisel::capture::testing {

inline std::optional<std::string> serverBinary() {
  if (const char* env = std::getenv("BRISEL_SERVER_BIN"); env && *env) return std::string(env);
#ifdef BRISEL_SERVER_BINARY
  return std::string(BRISEL_SERVER_BINARY);
#else
  return std::nullopt;
#endif
}

inline constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
// Three columns of 640 and two rows of 540 pixels, left to right, top to bottom.
inline constexpr Rgb kBlocks[6] = {{200, 40, 40}, {40, 180, 60}, {40, 60, 200},
                                   {220, 200, 40}, {160, 60, 200}, {40, 190, 190}};

// The block pattern on the screen, for as long as this object lives.
class ColourBlocks {
 public:
  // Answers an empty text when the blocks are on screen, else why not.
  std::string show() {
    const char* name = std::getenv("DISPLAY");
    display_ = XOpenDisplay(name);
    if (!display_) return std::string("cannot open the X display ") + (name ? name : "");
    Window root = DefaultRootWindow(display_);
    XWindowAttributes rootAttributes;
    XGetWindowAttributes(display_, root, &rootAttributes);
    if (rootAttributes.width != kScreenWidth || rootAttributes.height != kScreenHeight || rootAttributes.depth != 24)
      return "the display is " + std::to_string(rootAttributes.width) + "x" + std::to_string(rootAttributes.height) +
             "x" + std::to_string(rootAttributes.depth) + ", not the lane's 1920x1080x24";
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0;
    window_ = XCreateWindow(display_, root, 0, 0, kScreenWidth, kScreenHeight, 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    for (int i = 0; i < 6; ++i) {
      const Rgb c = kBlocks[i];
      XSetWindowAttributes block{};
      block.background_pixel = static_cast<unsigned long>(c.r) << 16 | static_cast<unsigned long>(c.g) << 8 | c.b;
      XCreateWindow(display_, window_, (i % 3) * 640, (i / 3) * 540, 640, 540, 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWBackPixel, &block);
    }
    XMapSubwindows(display_, window_);
    XMapRaised(display_, window_);
    XSync(display_, False);
    // The server paints the backgrounds on mapping; wait until the screen shows them.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      if (screenShowsBlocks()) return "";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "the colour blocks did not appear on the screen";
  }

  ~ColourBlocks() {
    if (display_) XCloseDisplay(display_);  // destroys the window with the connection
  }

  void movePointer(int x, int y) {
    XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
    XSync(display_, False);
  }

 private:
  bool screenShowsBlocks() {
    for (int i = 0; i < 6; ++i) {
      XImage* image = XGetImage(display_, DefaultRootWindow(display_), (i % 3) * 640 + 100, (i / 3) * 540 + 100, 1, 1,
                                AllPlanes, ZPixmap);
      if (!image) return false;
      const unsigned long pixel = XGetPixel(image, 0, 0);
      XDestroyImage(image);
      const Rgb c = kBlocks[i];
      if (pixel != (static_cast<unsigned long>(c.r) << 16 | static_cast<unsigned long>(c.g) << 8 | c.b)) return false;
    }
    return true;
  }

  Display* display_ = nullptr;
  Window window_ = 0;
};

// The real server with three users, alice friends with bob and with carol.
class RelayServer {
 public:
  explicit RelayServer(const std::string& binary, std::vector<std::string> flags = {}, std::string invite = "")
      : process_(std::move(flags), "", binary), invite_(std::move(invite)) {}

  std::string base() const { return process_.base(); }
  brisel::test::ServerProcess& process() { return process_; }

  // Registers the users and the friendships; answers false when the server refused any step.
  bool populate() {
    for (const char* name : {"alice", "bob", "carol"}) {
      auto answer = postJson("/friends/register", {{"name", name}, {"password", "secret"}, {"mode", "create"}}, "");
      if (!answer.contains("session")) return false;
      sessions_[name] = answer["session"].get<std::string>();
    }
    for (const char* friendName : {"bob", "carol"}) {
      if (postJson("/friends/request", {{"from", "alice"}, {"to", friendName}}, session("alice")).value("ok", false) != true)
        return false;
      if (postJson("/friends/respond", {{"from", "alice"}, {"to", friendName}, {"accept", true}}, session(friendName))
              .value("ok", false) != true)
        return false;
    }
    return true;
  }

  std::string session(const std::string& name) const {
    auto found = sessions_.find(name);
    return found == sessions_.end() ? "" : found->second;
  }

  // The POST a presenter's loop makes for `room` as `sender` with `sessionOf`'s session.
  net::HttpRequest screenPost(const std::string& room, const std::string& sender, const std::string& sessionOf) const {
    net::HttpRequest request = net::serverRequest(base() + "/screen/" + room + "/" + sender, invite_, session(sessionOf));
    request.headers.emplace_back("Content-Type", "image/jpeg");
    request.timeout = std::chrono::seconds(10);
    return request;
  }

  struct Frame {
    long status = 0;
    std::string tag;
    std::string jpeg;
  };
  // The newest picture of `sender` in `room`, read as `viewer`, with its frame tag (the header
  // "X-Brisel-Frame", which the product's client has no need to read, so curl is used directly).
  Frame latest(const std::string& room, const std::string& sender, const std::string& viewer) const {
    net::HttpRequest request = net::serverRequest(base() + "/screen/" + room + "/" + sender, invite_, session(viewer));
    Frame frame;
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
      static_cast<Frame*>(user)->jpeg.append(data, size * count);
      return size * count;
    });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &frame);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
      std::string line(data, size * count);
      const std::string name = "x-brisel-frame:";
      std::string lower = line.substr(0, std::min(line.size(), name.size()));
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (lower == name) {
        std::string value = line.substr(name.size());
        while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.pop_back();
        static_cast<Frame*>(user)->tag = value;
      }
      return size * count;
    });
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &frame);
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &frame.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return frame;
  }

  // Waits (up to 10 s) until `count` pictures newer than `afterTag` have arrived; answers the
  // last one, or a frame with status 0 when they did not come.
  Frame waitForNewPictures(const std::string& room, const std::string& sender, const std::string& viewer,
                           std::string afterTag, int count) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int seen = 0;
    while (std::chrono::steady_clock::now() < until) {
      Frame frame = latest(room, sender, viewer);
      if (frame.status == 200 && frame.tag != afterTag) {
        afterTag = frame.tag;
        if (++seen == count) return frame;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
  }

 private:
  nlohmann::json postJson(const std::string& path, const nlohmann::json& body, const std::string& session) {
    net::HttpRequest request = net::serverRequest(base() + path, invite_, session);
    request.headers.emplace_back("Content-Type", "application/json");
    const std::string text = body.dump();
    const net::HttpResult& result = connection_.post(request, text);
    auto json = nlohmann::json::parse(result.body, nullptr, false);
    return json.is_object() ? json : nlohmann::json::object();
  }

  brisel::test::ServerProcess process_;
  std::string invite_;
  net::KeptConnection connection_;
  std::map<std::string, std::string> sessions_;
};

}  // namespace brisel::capture::testing
