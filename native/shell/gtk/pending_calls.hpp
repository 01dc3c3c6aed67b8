#pragma once
// Calls the page is waiting for, by id. An answered call is taken out at once (no per-call
// leak); when the page reloads or navigates every pending call is taken out to be failed, and a
// late answer for one of them finds nothing, so nothing is ever sent to a page that is gone.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brisel::shell {

template <typename Reply>
class PendingCalls {
 public:
  std::uint64_t add(Reply reply) {
    std::uint64_t id = ++lastId_;
    calls_.emplace(id, std::move(reply));
    return id;
  }

  // The reply of a call still waiting, removed; nothing for an unknown or already failed call.
  std::optional<Reply> take(std::uint64_t id) {
    auto it = calls_.find(id);
    if (it == calls_.end()) return std::nullopt;
    Reply reply = std::move(it->second);
    calls_.erase(it);
    return reply;
  }

  std::vector<Reply> takeAll() {
    std::vector<Reply> all;
    all.reserve(calls_.size());
    for (auto& [id, reply] : calls_) all.push_back(std::move(reply));
    calls_.clear();
    return all;
  }

  std::size_t size() const { return calls_.size(); }

 private:
  std::uint64_t lastId_ = 0;
  std::unordered_map<std::uint64_t, Reply> calls_;
};

}  // namespace brisel::shell
