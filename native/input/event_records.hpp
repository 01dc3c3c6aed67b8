#pragma once
// Applying one event, as records: which INPUT records an event becomes, in injection order.
#include "native/input/input_record.hpp"
#include "native/input/remote_control_input.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace brisel::input {

// At most two records per event (move then button, vertical then horizontal wheel).
struct EventRecords {
  std::array<InputRecord, 2> records{};
  std::size_t count = 0;

  void push(InputRecord record) { records[count++] = record; }
  const InputRecord* begin() const { return records.data(); }
  const InputRecord* end() const { return records.data() + count; }
};

EventRecords recordsFor(const RemoteControlInput& event);

// A pointer fraction (absent = 0) as an absolute coordinate 0-65535 of the virtual desktop.
std::int32_t absoluteCoordinate(std::optional<double> fraction);

// A browser wheel delta (absent = 0) times `factor`, rounded and clamped to -1200..1200.
std::int32_t wheelAmount(std::optional<double> delta, double factor);

}  // namespace brisel::input
