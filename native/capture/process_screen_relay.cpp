#include "native/capture/process_screen_relay.hpp"

#include <memory>
#include <mutex>
#include <utility>

namespace brisel::capture {
namespace {

struct ProcessRelay {
  std::mutex startMutex;  // one start at a time: the second replaces the first in order
  std::mutex mutex;       // guards `current` only, never held while waiting
  std::shared_ptr<ScreenRelay> current;

  std::shared_ptr<ScreenRelay> take() {
    std::lock_guard lock(mutex);
    return std::exchange(current, nullptr);
  }
  // The share must not outlive what it uses at process exit.
  ~ProcessRelay() {
    if (auto relay = take()) relay->stop();
  }
};

ProcessRelay& processRelay() {
  static ProcessRelay relay;
  return relay;
}

}  // namespace

std::string startProcessScreenRelay(RelaySettings settings) {
  ProcessRelay& process = processRelay();
  std::lock_guard starting(process.startMutex);
  if (auto previous = process.take()) previous->stop();
  auto relay = ScreenRelay::launch(std::move(settings));
  {
    std::lock_guard lock(process.mutex);
    process.current = relay;
  }
  std::string error;
  if (relay->waitForFirstPicture(error)) return "";
  {
    std::lock_guard lock(process.mutex);
    if (process.current == relay) process.current = nullptr;
  }
  relay->stop();
  return error;
}

void stopProcessScreenRelay() {
  if (auto relay = processRelay().take()) relay->stop();
}

}  // namespace brisel::capture
