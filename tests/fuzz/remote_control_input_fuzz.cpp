// RemoteControlInput decoding and the records it becomes: the input is the JSON text of one event
// (or of a list of events), handed to remote_control_input (or remote_control_input_batch) through
// dispatch, into a sink that checks every record it is offered instead of injecting it.
#include "native/bridge/command_table.hpp"
#include "native/input/input_record.hpp"
#include "native/input/input_sink.hpp"
#include "tests/fuzz/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace brisel;
using fuzz::check;

class CheckingSink : public InputSink {
 public:
  std::optional<std::string> inject(const input::InputRecord& record) override {
    ++count;
    if (const auto* mouse = std::get_if<input::MouseRecord>(&record)) {
      // Absolute moves stay on the 0-65535 desktop; wheels stay within 1200 either way.
      check(mouse->dx >= 0 && mouse->dx <= 65535 && mouse->dy >= 0 && mouse->dy <= 65535, "mouse coordinates in range");
      check(mouse->mouseData >= -1200 && mouse->mouseData <= 1200, "wheel amount in range");
      check(mouse->dwFlags != 0, "a mouse record does something");
    } else {
      const auto& key = std::get<input::KeyboardRecord>(record);
      check(key.wVk != 0, "a key record names a key");
      check(key.dwFlags == 0 || key.dwFlags == input::kKeyEventKeyUp, "a key record presses or releases");
    }
    return std::nullopt;
  }
  std::size_t count = 0;
};

void run(std::string_view command, std::string_view key, std::string_view value, std::size_t maxRecords) {
  auto sink = std::make_shared<CheckingSink>();
  Services services{sink};
  CallContext context{Injected{}, services};
  std::string args = "{\"" + std::string(key) + "\":" + std::string(value) + "}";
  Answer answer = dispatch(command, args, context);
  if (answer.ok()) {
    check(answer.json().is_string(), "input commands answer text");
    // One event is at most two records; a batch injects at most 96 events.
    check(sink->count <= maxRecords, "records per call bounded");
  } else {
    check(sink->count == 0, "a refused call injects nothing", answer.errorText());
    check(fuzz::startsWith(answer.errorText(), "Command \"" + std::string(command) + "\": "),
          "refusals are argument errors", answer.errorText());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view value(reinterpret_cast<const char*>(data), size);
  std::size_t first = value.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && value[first] == '[')
    run("remote_control_input_batch", "events", value, 2 * 96);
  else
    run("remote_control_input", "event", value, 2);
  return 0;
}
