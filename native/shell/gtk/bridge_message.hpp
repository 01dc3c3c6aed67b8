#pragma once
// The framing of the bridge between the page and the shell. The page posts one JSON text per
// call: {"kind":"invoke","name":N,"args":A} for a command, {"kind":"platform","name":F,"args":A}
// for a platform facility, {"kind":"ready"} when it listens for events. A is the JSON text of the
// argument object, passed on unparsed so its key order survives. Every call gets one reply text:
// "1" + the answer's JSON text, or "0" + an error text. Every message also carries "token", the
// secret the shell put into its own page script, so frames of other origins cannot call.
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace brisel::shell {

// Messages above this size are refused with an error answer; the bridge stays usable.
inline constexpr std::size_t kMaxBridgeMessageBytes = 8u * 1024u * 1024u;

struct BridgeCall {
  enum class Kind { Invoke, Platform, Ready };
  Kind kind = Kind::Invoke;
  std::string name;
  std::string args;  // JSON text; "{}" when the page gave none
  std::string token;
};

struct BridgeMessageError {
  std::string text;
};

std::variant<BridgeCall, BridgeMessageError> parseBridgeMessage(std::string_view text,
                                                                std::size_t limit = kMaxBridgeMessageBytes);

std::string successReply(std::string_view answerJson);
std::string errorReply(std::string_view errorText);

}  // namespace brisel::shell
