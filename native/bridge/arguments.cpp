#include "native/bridge/arguments.hpp"

namespace brisel {
namespace {

// Tracks where we are while parsing so objects with a member given twice can be named by their
// JSON pointer; the JSON library itself silently keeps one of the two. Each frame keeps only its
// own token: a pointer is spelled out only for an object that has a duplicate, once, so the work
// stays proportional to the text however it is nested.
struct Frame {
  bool isObject = false;
  std::string token;  // this value's key or index in its parent, escaped; empty for the root
  std::set<std::string> keys;
  std::string lastKey;
  long index = -1;
  bool duplicateNoted = false;
};

std::string escapePointerToken(const std::string& token) {
  std::string out;
  for (char c : token) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::string pointerOf(const std::vector<Frame>& stack) {
  std::string pointer;
  for (std::size_t i = 1; i < stack.size(); ++i) pointer += "/" + stack[i].token;
  return pointer;
}

}  // namespace

Arguments::Arguments(std::string command, Json object, std::set<std::string> duplicated)
    : command_(std::move(command)), object_(std::move(object)), duplicated_(std::move(duplicated)) {}

Arguments Arguments::parse(std::string_view command, std::string_view text) {
  std::string cmd(command);
  bool blank = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
  if (blank) return Arguments(cmd, Json::object(), {});

  std::vector<Frame> stack;
  std::set<std::string> duplicated;
  auto childToken = [&]() -> std::string {
    if (stack.empty()) return "";
    Frame& parent = stack.back();
    return parent.isObject ? escapePointerToken(parent.lastKey) : std::to_string(parent.index);
  };
  auto noteArrayElement = [&]() {
    if (!stack.empty() && !stack.back().isObject) ++stack.back().index;
  };
  Json::parser_callback_t callback = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start: {
        // Checked before the value is built: arguments never nest this deep, and deeper text
        // would only cost the parser and every later copy and dump of it.
        if (stack.size() >= kMaxArgumentDepth)
          throw ArgumentError("Command \"" + cmd + "\": the arguments are nested too deeply.");
        noteArrayElement();
        Frame frame;
        frame.isObject = event == Json::parse_event_t::object_start;
        frame.token = childToken();
        stack.push_back(std::move(frame));
        break;
      }
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!stack.empty()) stack.pop_back();
        break;
      case Json::parse_event_t::key: {
        Frame& frame = stack.back();
        std::string key = parsed.get<std::string>();
        if (!frame.keys.insert(key).second && !frame.duplicateNoted) {
          duplicated.insert(pointerOf(stack));
          frame.duplicateNoted = true;
        }
        frame.lastKey = std::move(key);
        break;
      }
      case Json::parse_event_t::value:
        noteArrayElement();
        break;
    }
    return true;
  };

  Json parsed;
  try {
    parsed = Json::parse(text.begin(), text.end(), callback);
  } catch (const Json::exception&) {
    throw ArgumentError("Command \"" + cmd + "\": the arguments are not valid JSON.");
  }
  if (!parsed.is_object())
    throw ArgumentError("Command \"" + cmd + "\": the arguments must be a JSON object.");
  return Arguments(cmd, std::move(parsed), std::move(duplicated));
}

void Arguments::fail(std::string_view key, std::string_view problem) const {
  throw ArgumentError("Command \"" + command_ + "\": argument \"" + std::string(key) + "\" " +
                      std::string(problem));
}

const Json& Arguments::required(std::string_view key) const {
  auto it = object_.find(std::string(key));
  if (it == object_.end()) fail(key, "is missing.");
  return *it;
}

std::string Arguments::requiredText(std::string_view key) const {
  const Json& v = required(key);
  if (!v.is_string()) fail(key, "must be text.");
  return v.get<std::string>();
}

std::optional<std::string> Arguments::optionalText(std::string_view key) const {
  auto it = object_.find(std::string(key));
  if (it == object_.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) fail(key, "must be text or null.");
  return it->get<std::string>();
}

std::vector<std::string> Arguments::textList(std::string_view key) const {
  const Json& v = required(key);
  if (!v.is_array()) fail(key, "must be a list of text.");
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const Json& item : v) {
    if (!item.is_string()) fail(key, "must be a list of text.");
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace brisel
