#pragma once
// Shared by the input tests: dispatching through the real command table into a sink, and records
// written compactly so that a failing table row shows what was injected.
#include "native/bridge/command_table.hpp"
#include "native/input/input_record.hpp"
#include "native/input/input_sink.hpp"
#include "native/input/recording_sink.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace brisel::input::testing {

// "m DX DY DATA FLAGS" (flags in hex) or "k VK FLAGS", space separated.
inline std::string show(const std::vector<InputRecord>& records) {
  std::string out;
  char buf[64];
  for (const InputRecord& record : records) {
    if (const auto* mouse = std::get_if<MouseRecord>(&record))
      std::snprintf(buf, sizeof buf, "m %d %d %d %x", mouse->dx, mouse->dy, mouse->mouseData, mouse->dwFlags);
    else
      std::snprintf(buf, sizeof buf, "k %u %u", std::get<KeyboardRecord>(record).wVk,
                    std::get<KeyboardRecord>(record).dwFlags);
    if (!out.empty()) out += " | ";
    out += buf;
  }
  return out;
}

inline Answer call(const std::shared_ptr<InputSink>& sink, std::string_view name, std::string_view args) {
  Services services;
  services.inputSink = sink;
  CallContext context{Injected{}, services};
  return dispatch(name, args, context);
}

// What the caller sees: the answer text or the error text.
inline std::string outcome(const Answer& answer) {
  return answer.ok() ? answer.json().get<std::string>() : "error: " + answer.errorText();
}

// Refuses the record with the given index (counting every record it is offered) and every one
// after it, recording the ones it accepts.
class FailingSink : public InputSink {
 public:
  explicit FailingSink(std::size_t failFrom) : failFrom_(failFrom) {}
  std::optional<std::string> inject(const InputRecord& record) override {
    if (offered_++ >= failFrom_) return std::string("Windows rejected remote input.");
    return recorder.inject(record);
  }
  RecordingSink recorder;

 private:
  std::size_t failFrom_;
  std::size_t offered_ = 0;
};

}  // namespace brisel::input::testing
