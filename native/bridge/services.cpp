#include "native/bridge/services.hpp"

#include "native/input/input_sink.hpp"
#include "native/input/recording_sink.hpp"
#include "native/platform/env.hpp"

namespace brisel {
namespace {

// BRISEL_INPUT_RECORD=FILE records remote input as JSON lines instead of injecting it (tests
// of brisel-cli and the shell on machines where injecting would disturb the user).
std::shared_ptr<InputSink> makeInputSink() {
  if (auto file = platform::processEnv("BRISEL_INPUT_RECORD"); file && !file->empty())
    return std::make_shared<input::RecordingSink>(*file);
  return input::makePlatformInputSink();
}

}  // namespace

Services& defaultServices() {
  static Services services{.inputSink = makeInputSink()};
  return services;
}

}  // namespace brisel
