#pragma once
// RemoteControlInput: one remote input event as the web content passes it, and its strict decoder.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace brisel::input {

struct RemoteControlInput {
  std::string kind;  // "move", "down", "up", "wheel", "key"; anything else does nothing
  std::optional<double> x, y;     // pointer position as fractions of the shared desktop
  std::optional<std::uint8_t> button;  // browser numbering: 0 main, 1 middle, 2 secondary
  std::optional<double> dx, dy;   // wheel deltas as the browser reports them
  std::optional<std::string> code, key, state;
};

struct DecodedInput {
  std::optional<RemoteControlInput> event;
  std::string problem;  // why the object is invalid, when `event` is empty
};

// Decodes one event object. Missing and null members mean absent, unknown members are ignored.
// `hasDuplicatedMember` comes from the parser: the JSON library keeps only one of two equal keys,
// so it cannot tell on its own.
DecodedInput decodeRemoteControlInput(const nlohmann::ordered_json& value, bool hasDuplicatedMember);

}  // namespace brisel::input
