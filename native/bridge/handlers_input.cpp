#include "native/bridge/command_handlers.hpp"

#include "native/input/injection.hpp"
#include "native/input/remote_control_input.hpp"

namespace brisel::handlers {
namespace {

using input::RemoteControlInput;

// The RemoteControlInput argument kind: a bad event is the bridge's argument error.
RemoteControlInput decodeEvent(const Arguments& args, std::string_view key, const Json& value,
                               const std::string& pointer, const std::string& where) {
  input::DecodedInput decoded = input::decodeRemoteControlInput(value, args.hasDuplicatedMember(pointer));
  if (!decoded.event) args.fail(key, where + "is not a valid remote input event: " + decoded.problem);
  return std::move(*decoded.event);
}

InputSink& sinkOf(const CallContext& context) {
  if (!context.services.inputSink) throw std::runtime_error("no input sink is configured.");
  return *context.services.inputSink;
}

}  // namespace

Answer remoteControlInput(const Arguments& args, const CallContext& context) {
  RemoteControlInput event = decodeEvent(args, "event", args.required("event"), "/event", "");
  if (auto failure = input::applyEvent(event, sinkOf(context))) return Answer::error(*failure);
  return Answer::text("remote input applied");
}

Answer remoteControlInputBatch(const Arguments& args, const CallContext& context) {
  const Json& list = args.required("events");
  if (!list.is_array()) args.fail("events", "must be a list of remote input events.");
  // Every element is decoded before anything is injected: one bad element refuses the batch.
  std::vector<RemoteControlInput> events;
  events.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i)
    events.push_back(decodeEvent(args, "events", list[i], "/events/" + std::to_string(i),
                                 "element " + std::to_string(i) + " "));
  input::BatchOutcome outcome = input::applyBatch(events, sinkOf(context));
  if (outcome.failure) return Answer::error(*outcome.failure);
  return Answer::text("remote input batch applied: " + std::to_string(outcome.applied));
}

}  // namespace brisel::handlers
