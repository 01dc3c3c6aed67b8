// The bridge's argument decoding for every command, as a page's call reaches it: either a whole
// bridge message ({"kind":"invoke","name":...,"args":"..."}, when the input starts with "{"), or
// "NAME\nARGS". Commands whose handlers would touch the machine (scan folders, start games, open
// settings, reach the network) are decoded through the bridge's own argument parser and kind
// decoders in their listed order and never run; the commands whose handlers only reach the
// caller's services or refuse for a missing injected value go through dispatch itself.
#include "native/bridge/command_table.hpp"
#include "native/input/input_sink.hpp"
#include "native/shell/gtk/bridge_message.hpp"
#include "tests/fuzz/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace brisel;
using fuzz::check;

enum class Kind { RequiredText, OptionalText, TextList };

struct Decoder {
  Kind kind;
  const char* key;
};

// The argument lists of the commands whose handlers must not run here, in their listed order.
const std::map<std::string_view, std::vector<Decoder>>& decodeOnlyCommands() {
  static const std::map<std::string_view, std::vector<Decoder>> table{
      {"detect_games", {}},
      {"detect_game_paths", {{Kind::TextList, "paths"}}},
      {"publish_game", {{Kind::RequiredText, "projectPath"}, {Kind::RequiredText, "name"}}},
      {"launch_game", {{Kind::RequiredText, "gameId"}, {Kind::OptionalText, "role"}, {Kind::OptionalText, "hostIp"}}},
      {"stop_game", {{Kind::RequiredText, "gameId"}}},
      {"network_probe", {}},
      {"system_identity", {}},
      {"open_auto_fix", {{Kind::RequiredText, "kind"}}},
      {"open_artifact", {{Kind::RequiredText, "url"}, {Kind::RequiredText, "name"}}},
      {"upload_artifact_paths",
       {{Kind::RequiredText, "room"}, {Kind::TextList, "paths"}, {Kind::OptionalText, "from"}}},
      {"check_brisel_update", {}},
  };
  return table;
}

// Accepts every record and keeps none: the input commands run their whole path but inject nothing.
class DiscardingSink : public InputSink {
 public:
  std::optional<std::string> inject(const input::InputRecord&) override { return std::nullopt; }
};

void decodeOnly(std::string_view name, const std::vector<Decoder>& decoders, std::string_view args) {
  const std::string errorStart = "Command \"" + std::string(name) + "\": ";
  try {
    Arguments parsed = Arguments::parse(name, args);
    check(parsed.object().is_object(), "decoded arguments are an object");
    for (const Decoder& d : decoders) {
      switch (d.kind) {
        case Kind::RequiredText: parsed.requiredText(d.key); break;
        case Kind::OptionalText: parsed.optionalText(d.key); break;
        case Kind::TextList: parsed.textList(d.key); break;
      }
    }
  } catch (const ArgumentError& e) {
    check(fuzz::startsWith(e.what(), errorStart), "argument errors name the command", e.what());
  }
}

void decodeCall(std::string_view name, std::string_view args) {
  const auto& table = decodeOnlyCommands();
  if (auto it = table.find(name); it != table.end()) return decodeOnly(name, it->second, args);

  static Services services{std::make_shared<DiscardingSink>()};
  CallContext context{Injected{}, services};
  Answer answer = dispatch(name, args, context);
  if (answer.ok()) {
    check(answer.json().is_string(), "the input commands answer text");
    // What the shell does with every answer before it leaves for the page.
    answer.json().dump(-1, ' ', false, Json::error_handler_t::replace);
  } else {
    check(!answer.errorText().empty(), "errors carry a text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!input.empty() && input.front() == '{') {
    auto message = shell::parseBridgeMessage(input);
    if (auto* call = std::get_if<shell::BridgeCall>(&message); call && call->kind == shell::BridgeCall::Kind::Invoke)
      decodeCall(call->name, call->args);
    return 0;
  }
  std::size_t newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  decodeCall(input.substr(0, newline), input.substr(newline + 1));
  return 0;
}
