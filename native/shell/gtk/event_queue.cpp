#include "native/shell/gtk/event_queue.hpp"

namespace brisel::shell {

bool EventQueue::offer(PageEvent event) {
  if (ready_) return true;
  if (capacity_ == 0) return false;
  if (waiting_.size() == capacity_) waiting_.pop_front();
  waiting_.push_back(std::move(event));
  return false;
}

std::vector<PageEvent> EventQueue::markReady() {
  ready_ = true;
  std::vector<PageEvent> out(std::make_move_iterator(waiting_.begin()), std::make_move_iterator(waiting_.end()));
  waiting_.clear();
  return out;
}

}  // namespace brisel::shell
