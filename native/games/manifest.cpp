#include "native/games/manifest.hpp"

#include <nlohmann/json.hpp>

namespace brisel::games {
namespace {

using Json = nlohmann::json;

struct Invalid {
  std::string what;
};

const Json* member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string requiredText(const Json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) throw Invalid{where + key + " is missing"};
  if (!it->is_string()) throw Invalid{where + key + " must be text"};
  return it->get<std::string>();
}

std::vector<std::string> textList(const Json& object, const char* key, const std::string& where) {
  std::vector<std::string> list;
  const Json* value = member(object, key);
  if (!value) return list;
  if (!value->is_array()) throw Invalid{where + key + " must be a list of text"};
  for (const Json& item : *value) {
    if (!item.is_string()) throw Invalid{where + key + " must be a list of text"};
    list.push_back(item.get<std::string>());
  }
  return list;
}

GamePackage readPackage(const Json& value, const std::string& where) {
  if (!value.is_object()) throw Invalid{where + " must be an object"};
  std::string prefix = where + ".";
  GamePackage package;
  package.url = requiredText(value, "url", prefix);
  package.launch = requiredText(value, "launch", prefix);
  if (const Json* size = member(value, "size")) {
    if (!size->is_number_unsigned()) throw Invalid{prefix + "size must be a whole number of bytes"};
    package.size = size->get<std::uint64_t>();
  }
  if (const Json* sha = member(value, "sha256")) {
    if (!sha->is_string()) throw Invalid{prefix + "sha256 must be text"};
    package.sha256 = sha->get<std::string>();
  }
  return package;
}

}  // namespace

ManifestRead parseGameManifest(std::string_view body) {
  Json root = Json::parse(body, nullptr, false);
  if (root.is_discarded()) return {std::nullopt, "The game manifest is not valid JSON."};
  try {
    if (!root.is_object()) throw Invalid{"it is not an object"};
    GameManifest manifest;
    manifest.gameId = requiredText(root, "game_id", "");
    manifest.game = requiredText(root, "game", "");
    manifest.version = requiredText(root, "version", "");
    auto packages = root.find("packages");
    if (packages == root.end()) throw Invalid{"packages is missing"};
    if (!packages->is_object()) throw Invalid{"packages must be an object"};
    for (const auto& [key, value] : packages->items()) manifest.packages[key] = readPackage(value, "packages." + key);
    if (const Json* network = member(root, "network")) {
      if (!network->is_object()) throw Invalid{"network must be an object"};
      if (const Json* host = member(*network, "host_ip")) {
        if (!host->is_string()) throw Invalid{"network.host_ip must be text"};
        manifest.network.hostIp = host->get<std::string>();
      }
      manifest.network.launchArgs = textList(*network, "launch_args", "network.");
      manifest.network.hostArgs = textList(*network, "host_args", "network.");
      manifest.network.joinArgs = textList(*network, "join_args", "network.");
    }
    return {std::move(manifest), {}};
  } catch (const Invalid& invalid) {
    return {std::nullopt, "The game manifest is not valid: " + invalid.what + "."};
  }
}

}  // namespace brisel::games
