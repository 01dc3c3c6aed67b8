#include "native/input/remote_control_input.hpp"

namespace brisel::input {
namespace {

using Json = nlohmann::ordered_json;

// Each reader answers an empty text when the member is acceptable and stores its value.
std::string readNumber(const Json& object, const char* name, std::optional<double>& out) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return {};
  if (!it->is_number()) return std::string("\"") + name + "\" must be a number or null.";
  out = it->get<double>();
  return {};
}

std::string readText(const Json& object, const char* name, std::optional<std::string>& out) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return {};
  if (!it->is_string()) return std::string("\"") + name + "\" must be text or null.";
  out = it->get<std::string>();
  return {};
}

std::string readButton(const Json& object, std::optional<std::uint8_t>& out) {
  auto it = object.find("button");
  if (it == object.end() || it->is_null()) return {};
  // Only a JSON integer counts: 1.0 and 1e0 are floats, as are fractions.
  bool inRange = (it->is_number_unsigned() && it->get<std::uint64_t>() <= 255) ||
                 (it->is_number_integer() && !it->is_number_unsigned() && it->get<std::int64_t>() == 0);
  if (!inRange) return "\"button\" must be an integer from 0 to 255 or null.";
  out = static_cast<std::uint8_t>(it->get<std::int64_t>());
  return {};
}

}  // namespace

DecodedInput decodeRemoteControlInput(const Json& value, bool hasDuplicatedMember) {
  DecodedInput result;
  if (!value.is_object()) {
    result.problem = "it is not an object.";
    return result;
  }
  if (hasDuplicatedMember) {
    result.problem = "a member is given twice.";
    return result;
  }
  RemoteControlInput event;
  auto kind = value.find("kind");
  if (kind == value.end() || kind->is_null()) {
    result.problem = "\"kind\" is missing.";
    return result;
  }
  if (!kind->is_string()) {
    result.problem = "\"kind\" must be text.";
    return result;
  }
  event.kind = kind->get<std::string>();

  for (std::string problem :
       {readNumber(value, "x", event.x), readNumber(value, "y", event.y), readButton(value, event.button),
        readNumber(value, "dx", event.dx), readNumber(value, "dy", event.dy),
        readText(value, "code", event.code), readText(value, "key", event.key),
        readText(value, "state", event.state)}) {
    if (!problem.empty()) {
      result.problem = std::move(problem);
      return result;
    }
  }
  result.event = std::move(event);
  return result;
}

}  // namespace brisel::input
