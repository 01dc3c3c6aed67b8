#pragma once
// What one command call produces: a JSON value on success, or one human-readable error text.
#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace brisel {

// Ordered, so answers keep the key order their owners define.
using Json = nlohmann::ordered_json;

class Answer {
 public:
  static Answer value(Json v) { return Answer(true, std::move(v), {}); }
  static Answer text(std::string t) { return value(Json(std::move(t))); }
  static Answer error(std::string message) { return Answer(false, nullptr, std::move(message)); }

  bool ok() const { return ok_; }
  const Json& json() const { return value_; }
  const std::string& errorText() const { return error_; }

 private:
  Answer(bool ok, Json v, std::string e) : ok_(ok), value_(std::move(v)), error_(std::move(e)) {}
  bool ok_;
  Json value_;
  std::string error_;
};

}  // namespace brisel
