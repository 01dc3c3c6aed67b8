#pragma once
// Injecting events into a sink: one event, and the batch rules (examine 128, collapse runs of
// moves, inject at most 96, stop at the first failure).
#include "native/input/input_sink.hpp"
#include "native/input/remote_control_input.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brisel::input {

inline constexpr std::size_t kBatchExamined = 128;
inline constexpr std::size_t kBatchInjected = 96;

// Injects the event's records in order and stops at the first refused one (a failed move keeps
// its button record back; a failed button record leaves the move done). Answers the failure text.
std::optional<std::string> applyEvent(const RemoteControlInput& event, InputSink& sink);

// The events a batch injects, in order: the first 128 examined, each run of consecutive moves
// reduced to its last member, at most 96 kept.
std::vector<const RemoteControlInput*> planBatch(std::span<const RemoteControlInput> events);

struct BatchOutcome {
  std::size_t applied = 0;              // events injected before the failure, or all of them
  std::optional<std::string> failure;  // the first failure; nothing after it was injected
};

BatchOutcome applyBatch(std::span<const RemoteControlInput> events, InputSink& sink);

}  // namespace brisel::input
