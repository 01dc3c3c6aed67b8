#include "native/capture/screen_relay.hpp"

#include <nlohmann/json.hpp>

#include <iostream>
#include <optional>

#include "native/capture/jpeg_encoder.hpp"
#include "native/capture/relay_preset.hpp"
#include "native/capture/yuv_scaler.hpp"

namespace brisel::capture {

using Clock = std::chrono::steady_clock;

std::string deliveryFailure(const net::HttpResult& result) {
  if (!result.answered())
    return "Couldn't reach the Brisel server to send the screen picture: " + result.error +
           (result.error.ends_with('.') ? "" : ".");
  if (result.status >= 200 && result.status < 300) return "";
  std::string text = "The Brisel server refused the screen picture (HTTP status " + std::to_string(result.status) + ")";
  auto json = nlohmann::json::parse(result.body, nullptr, false);
  if (json.is_object() && json.contains("error") && json["error"].is_string() && !json["error"].get<std::string>().empty())
    return text + ": " + json["error"].get<std::string>();
  return text + ".";
}

ScreenRelay::ScreenRelay(RelaySettings settings) : settings_(std::move(settings)) {}

ScreenRelay::~ScreenRelay() { stop(); }

std::shared_ptr<ScreenRelay> ScreenRelay::launch(RelaySettings settings) {
  auto relay = std::make_shared<ScreenRelay>(std::move(settings));
  relay->thread_ = std::thread([raw = relay.get()] { raw->run(); });
  return relay;
}

bool ScreenRelay::waitForFirstPicture(std::string& error) {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return phase_ != Phase::Starting; });
  if (phase_ == Phase::Running) return true;
  error = phase_ == Phase::Stopped && startError_.empty()
              ? "The screen share was stopped before its first picture was sent."
              : startError_;
  return false;
}

std::shared_ptr<ScreenRelay> ScreenRelay::start(RelaySettings settings, std::string& error) {
  auto relay = launch(std::move(settings));
  if (!relay->waitForFirstPicture(error)) {
    relay->stop();
    return nullptr;
  }
  return relay;
}

void ScreenRelay::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

RelayCounts ScreenRelay::counts() const { return {delivered_.load(), failed_.load(), connectionsOpened_.load()}; }

bool ScreenRelay::pauseUntil(Clock::time_point when) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_until(lock, when, [this] { return stopping_.load(); });
}

void ScreenRelay::report(const std::string& failure, bool& reported) {
  failed_++;
  if (reported) return;
  reported = true;
  std::ostream& out = settings_.diagnostics ? *settings_.diagnostics : std::cerr;
  out << "[capture] " << failure << " Retrying at the share's pace.\n" << std::flush;
}

void ScreenRelay::run() {
  auto finishStart = [this](Phase phase, std::string error) {
    {
      std::lock_guard lock(mutex_);
      if (phase_ != Phase::Starting) return;
      phase_ = stopping_ ? Phase::Stopped : phase;
      if (!stopping_) startError_ = std::move(error);
    }
    wake_.notify_all();
  };

  std::string error;
  std::unique_ptr<XScreenGrabber> grabber = XScreenGrabber::open(settings_.grabber, error);
  if (!grabber) {
    finishStart(Phase::Failed, error);
    return;
  }
  const RelayPreset preset = relayPreset(settings_.quality);
  YuvScaler scaler;
  JpegEncoder encoder;
  net::KeptConnection connection([this] { return stopping_.load(); });
  error.reserve(256);

  bool reportedFailure = false;
  bool first = true;
  Clock::time_point nextPost = Clock::now();
  Clock::duration lastWork{};
  while (!stopping_) {
    // Take the picture during the pause, finishing about when the pause ends.
    if (!first && !pauseUntil(nextPost - lastWork)) break;
    const Clock::time_point workStart = Clock::now();
    error.clear();
    std::string_view jpeg;
    if (std::optional<Picture> screen = grabber->grab(error)) {
      jpeg = encoder.encode(scaler.convert(*screen, preset.widthCap), preset.jpegQuality, error);
    }
    lastWork = Clock::now() - workStart;
    if (jpeg.empty()) {
      if (first) {
        finishStart(Phase::Failed, error);
        return;
      }
      report(error, reportedFailure);
      nextPost = Clock::now() + settings_.pause;
      continue;
    }
    if (!first && !pauseUntil(nextPost)) break;
    const net::HttpResult& result = connection.post(settings_.post, jpeg);
    connectionsOpened_ = connection.connectionsOpened();
    nextPost = Clock::now() + settings_.pause;
    if (stopping_) break;
    const std::string failure = deliveryFailure(result);
    if (first) {
      first = false;
      if (!failure.empty()) {
        finishStart(Phase::Failed, failure);
        return;
      }
      delivered_++;
      finishStart(Phase::Running, "");
      continue;
    }
    if (failure.empty()) {
      delivered_++;
      reportedFailure = false;
    } else {
      report(failure, reportedFailure);
    }
  }
  finishStart(Phase::Stopped, "");
}

}  // namespace brisel::capture
