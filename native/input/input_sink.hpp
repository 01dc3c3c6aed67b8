#pragma once
// Where injected records go: SendInput on Windows, XTest on Linux, a recorder in tests.
#include "native/input/input_record.hpp"

#include <memory>
#include <optional>
#include <string>

namespace brisel {

class InputSink {
 public:
  virtual ~InputSink() = default;
  // Injects one record. Answers the failure text when the platform refused it.
  virtual std::optional<std::string> inject(const input::InputRecord& record) = 0;
};

namespace input {

// The real sink of this build. It opens nothing until the first record, so creating it never
// fails (brisel-cli and the shell create it before they know whether a display exists).
std::shared_ptr<InputSink> makePlatformInputSink();

}  // namespace input
}  // namespace brisel
