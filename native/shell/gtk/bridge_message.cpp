#include "native/shell/gtk/bridge_message.hpp"

#include <nlohmann/json.hpp>

namespace brisel::shell {

std::variant<BridgeCall, BridgeMessageError> parseBridgeMessage(std::string_view text, std::size_t limit) {
  if (text.size() > limit)
    return BridgeMessageError{"Bridge message too large: " + std::to_string(text.size()) +
                              " bytes (the limit is " + std::to_string(limit) + " bytes)."};
  nlohmann::json message = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) return BridgeMessageError{"Bridge message is not valid JSON."};
  if (!message.is_object() || !message.contains("kind") || !message["kind"].is_string())
    return BridgeMessageError{"Bridge message must be a JSON object with a \"kind\"."};

  const std::string kind = message["kind"].get<std::string>();
  BridgeCall call;
  if (message.contains("token") && message["token"].is_string()) call.token = message["token"].get<std::string>();
  if (kind == "ready") {
    call.kind = BridgeCall::Kind::Ready;
    return call;
  }
  if (kind == "invoke") {
    call.kind = BridgeCall::Kind::Invoke;
  } else if (kind == "platform") {
    call.kind = BridgeCall::Kind::Platform;
  } else {
    return BridgeMessageError{"Bridge message has an unknown kind \"" + kind + "\"."};
  }
  if (!message.contains("name") || !message["name"].is_string())
    return BridgeMessageError{"Bridge message needs a \"name\" text."};
  call.name = message["name"].get<std::string>();
  if (!message.contains("args") || message["args"].is_null()) {
    call.args = "{}";
  } else if (message["args"].is_string()) {
    call.args = message["args"].get<std::string>();
  } else {
    return BridgeMessageError{"Bridge message \"args\" must be the JSON text of the arguments."};
  }
  return call;
}

std::string successReply(std::string_view answerJson) { return "1" + std::string(answerJson); }
std::string errorReply(std::string_view errorText) { return "0" + std::string(errorText); }

}  // namespace brisel::shell
