#pragma once
// Native events for the page. Until the page says it listens (ready), events wait here instead
// of being lost; a reload or navigation makes the page not ready again. Bounded: when too many
// wait, the oldest are dropped first.
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace brisel::shell {

struct PageEvent {
  std::string name;
  std::string payload;  // JSON text
  bool operator==(const PageEvent&) const = default;
};

class EventQueue {
 public:
  explicit EventQueue(std::size_t capacity = 512) : capacity_(capacity) {}

  // True when the event can be delivered now; otherwise it is queued.
  bool offer(PageEvent event);
  // The page listens: answers the queued events, oldest first, and delivers from now on.
  std::vector<PageEvent> markReady();
  // The page went away (reload, navigation): queue again until the next ready.
  void pageGone() { ready_ = false; }

  bool ready() const { return ready_; }
  std::size_t queued() const { return waiting_.size(); }

 private:
  std::size_t capacity_;
  bool ready_ = false;
  std::deque<PageEvent> waiting_;
};

}  // namespace brisel::shell
