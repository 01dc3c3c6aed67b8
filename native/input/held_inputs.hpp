#pragma once
// Keys and buttons a sink has pressed and not yet released. Platform sinks release them when they
// go away, so nothing stays stuck after the process that pressed it ends.
#include "native/input/input_record.hpp"

#include <cstdint>
#include <set>
#include <vector>

namespace brisel::input {

class HeldInputs {
 public:
  // Notes a record that was injected successfully.
  void note(const InputRecord& record);
  // The records that release everything still held (buttons, then keys); clears the list.
  std::vector<InputRecord> takeReleases();

 private:
  std::set<std::uint32_t> buttonsDown_;  // the release flag of each held button
  std::set<std::uint16_t> keysDown_;
};

}  // namespace brisel::input
