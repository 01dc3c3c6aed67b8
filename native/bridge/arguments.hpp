#pragma once
// The argument object of one command call and the decoders for the argument kinds of the table.
// Decoders throw ArgumentError; dispatch turns it into the bridge's argument error.
#include "native/bridge/answer.hpp"

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brisel {

class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How deep objects and lists may nest in an argument text (the argument object itself is 1).
inline constexpr std::size_t kMaxArgumentDepth = 64;

class Arguments {
 public:
  // Parses the call's argument text. Empty text means no arguments. Fails (ArgumentError) when
  // the text is not JSON, not an object, or nested deeper than kMaxArgumentDepth.
  static Arguments parse(std::string_view command, std::string_view text);
  Arguments(std::string command, Json object, std::set<std::string> duplicated);

  const std::string& command() const { return command_; }
  const Json& object() const { return object_; }

  // required text: present and a JSON string.
  std::string requiredText(std::string_view key) const;
  // optional text: missing or null means absent; otherwise a JSON string.
  std::optional<std::string> optionalText(std::string_view key) const;
  // list of text: a JSON array of strings.
  std::vector<std::string> textList(std::string_view key) const;
  // The raw member for decoders of structured kinds; throws when missing.
  const Json& required(std::string_view key) const;

  // True when the object at this JSON pointer ("/event", "/events/3") had a member given twice.
  bool hasDuplicatedMember(const std::string& pointer) const { return duplicated_.count(pointer) > 0; }

  // The bridge's argument error for `key`, naming the command.
  [[noreturn]] void fail(std::string_view key, std::string_view problem) const;

 private:
  std::string command_;
  Json object_;
  std::set<std::string> duplicated_;
};

}  // namespace brisel
