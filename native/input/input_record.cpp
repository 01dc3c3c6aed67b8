#include "native/input/input_record.hpp"

namespace brisel::input {

nlohmann::ordered_json recordToJson(const InputRecord& record) {
  nlohmann::ordered_json out;
  if (const auto* mouse = std::get_if<MouseRecord>(&record)) {
    out["type"] = "mouse";
    out["dx"] = mouse->dx;
    out["dy"] = mouse->dy;
    out["mouseData"] = mouse->mouseData;
    out["dwFlags"] = mouse->dwFlags;
  } else {
    const auto& key = std::get<KeyboardRecord>(record);
    out["type"] = "keyboard";
    out["wVk"] = key.wVk;
    out["dwFlags"] = key.dwFlags;
  }
  return out;
}

}  // namespace brisel::input
