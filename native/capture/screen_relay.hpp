#pragma once
// One native screen share: a thread that captures the X screen, scales it to the preset's width
// cap, encodes it as JPEG at the preset's quality and POSTs it to the frame relay address, over
// one kept connection, at most one picture per pause after the previous POST finished. The next
// picture is taken during the pause (so the pause is not added to each picture's work).
//
// start() answers once the first picture was captured and delivered, or with the reason it could
// not be: no display, capture failing, the server refusing. Later failures are retried at the
// loop's pace and written once per run of failures to the diagnostics stream, tagged "[capture] ".
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "native/capture/x_screen_grabber.hpp"
#include "native/net/http_client.hpp"

namespace brisel::capture {

struct RelaySettings {
  // The POST to /screen/{room}/{sender} with the invite and session already attached.
  net::HttpRequest post;
  std::string quality;  // "1080p", "720p", "480p"; anything else gets the relay's fallback
  GrabberOptions grabber;
  std::chrono::milliseconds pause{33};
  std::ostream* diagnostics = nullptr;  // nullptr: the standard error stream
};

struct RelayCounts {
  long delivered = 0;  // pictures the server accepted
  long failed = 0;     // rounds that captured or delivered nothing
  long connectionsOpened = 0;
};

class ScreenRelay {
 public:
  // Starts the loop and waits for its first picture. On failure answers nullptr and sets `error`.
  static std::shared_ptr<ScreenRelay> start(RelaySettings settings, std::string& error);
  // The same in two steps, so that another thread can stop() a share that is still starting
  // (its wait then ends with "The screen share was stopped before its first picture was sent.").
  static std::shared_ptr<ScreenRelay> launch(RelaySettings settings);
  bool waitForFirstPicture(std::string& error);
  ~ScreenRelay();

  // Ends the loop: a POST in flight is abandoned, and the thread is gone when this returns.
  void stop();
  RelayCounts counts() const;

  explicit ScreenRelay(RelaySettings settings);  // use start()

 private:
  enum class Phase { Starting, Running, Failed, Stopped };
  void run();
  bool pauseUntil(std::chrono::steady_clock::time_point when);  // false: stopped meanwhile
  void report(const std::string& failure, bool& reported);

  RelaySettings settings_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  Phase phase_ = Phase::Starting;
  std::string startError_;
  std::atomic<long> delivered_{0}, failed_{0}, connectionsOpened_{0};
  std::thread thread_;
};

// The text for a POST that did not deliver the picture: the transport failure, or the server's
// status and its own "error" text when it gave one.
std::string deliveryFailure(const net::HttpResult& result);

}  // namespace brisel::capture
