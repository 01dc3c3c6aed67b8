#include "native/input/injection.hpp"

#include "native/input/event_records.hpp"

#include <algorithm>
#include <utility>

namespace brisel::input {

std::optional<std::string> applyEvent(const RemoteControlInput& event, InputSink& sink) {
  for (const InputRecord& record : recordsFor(event))
    if (auto failure = sink.inject(record)) return failure;
  return std::nullopt;
}

std::vector<const RemoteControlInput*> planBatch(std::span<const RemoteControlInput> events) {
  std::vector<const RemoteControlInput*> planned;
  planned.reserve(std::min(events.size(), kBatchInjected));
  const RemoteControlInput* heldMove = nullptr;
  auto emit = [&](const RemoteControlInput* event) {
    if (planned.size() < kBatchInjected) planned.push_back(event);
  };
  for (const RemoteControlInput& event : events.first(std::min(events.size(), kBatchExamined))) {
    if (event.kind == "move") {
      heldMove = &event;  // a later move in the same run replaces it
      continue;
    }
    if (heldMove) emit(std::exchange(heldMove, nullptr));
    emit(&event);
  }
  if (heldMove) emit(heldMove);
  return planned;
}

BatchOutcome applyBatch(std::span<const RemoteControlInput> events, InputSink& sink) {
  BatchOutcome outcome;
  for (const RemoteControlInput* event : planBatch(events)) {
    outcome.failure = applyEvent(*event, sink);
    if (outcome.failure) break;
    ++outcome.applied;
  }
  return outcome;
}

}  // namespace brisel::input
