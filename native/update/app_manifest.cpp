#include "native/update/app_manifest.hpp"

#include <nlohmann/json.hpp>

#include <set>
#include <vector>

namespace brisel::update {
namespace {

using Json = nlohmann::json;

constexpr std::size_t kMaxDepth = 32;

struct Invalid {
  std::string what;
};

// Present and not null.
const Json* member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

std::optional<std::string> optionalText(const Json& object, const char* key, const std::string& where) {
  const Json* value = member(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw Invalid{"The update manifest's " + where + key + " must be text."};
  return value->get<std::string>();
}

AppPackage readPackage(const std::string& platform, const Json& value) {
  const std::string where = "package \"" + platform + "\" ";
  if (!value.is_object()) throw Invalid{"The update manifest's " + where + "must be an object."};
  AppPackage package;
  std::optional<std::string> url = optionalText(value, "url", where);
  if (!url) throw Invalid{"The update manifest's " + where + "has no url."};
  package.url = *url;
  package.sha256 = optionalText(value, "sha256", where);
  package.kind = optionalText(value, "kind", where);
  if (const Json* size = member(value, "size")) {
    if (!size->is_number_unsigned())
      throw Invalid{"The update manifest's " + where + "size must be a whole number of bytes."};
    package.size = size->get<std::uint64_t>();
  }
  return package;
}

// Parses while watching every object's keys: the JSON library would silently keep one of two
// equal members, and a manifest that says two things is not one to act on.
Json parseStrict(std::string_view body) {
  std::vector<std::set<std::string>> objects;
  std::size_t depth = 0;
  Json::parser_callback_t watch = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        if (++depth > kMaxDepth) throw Invalid{"The update manifest is nested too deeply."};
        if (event == Json::parse_event_t::object_start) objects.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        --depth;
        objects.pop_back();
        break;
      case Json::parse_event_t::array_end:
        --depth;
        break;
      case Json::parse_event_t::key:
        if (!objects.back().insert(parsed.get<std::string>()).second)
          throw Invalid{"The update manifest gives the member \"" + parsed.get<std::string>() + "\" twice."};
        break;
      case Json::parse_event_t::value:
        break;
    }
    return true;
  };
  Json root = Json::parse(body, watch, false);
  if (root.is_discarded()) throw Invalid{"The update manifest is not valid JSON."};
  return root;
}

}  // namespace

bool AppPackage::isInstaller() const {
  if (!kind || kind->size() != 9) return false;
  static constexpr std::string_view kInstaller = "installer";
  for (std::size_t i = 0; i < 9; ++i) {
    char c = (*kind)[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kInstaller[i]) return false;
  }
  return true;
}

const AppPackage* AppManifest::package(const std::string& platformKey) const {
  auto it = packages.find(platformKey);
  return it == packages.end() ? nullptr : &it->second;
}

std::string manifestTooLargeText() {
  return "The update manifest is larger than " + std::to_string(kMaxManifestBytes) + " bytes.";
}

AppManifestRead parseAppManifest(std::string_view body) {
  if (body.size() > kMaxManifestBytes) return {std::nullopt, manifestTooLargeText()};
  try {
    Json root = parseStrict(body);
    if (!root.is_object()) throw Invalid{"The update manifest must be a JSON object."};
    AppManifest manifest;
    auto version = root.find("version");
    if (version == root.end()) throw Invalid{"The update manifest has no version."};
    if (!version->is_string()) throw Invalid{"The update manifest's version must be text."};
    manifest.version = version->get<std::string>();
    auto packages = root.find("packages");
    if (packages == root.end()) throw Invalid{"The update manifest has no packages."};
    if (!packages->is_object()) throw Invalid{"The update manifest's packages must be an object."};
    for (const auto& [platform, value] : packages->items()) manifest.packages.emplace(platform, readPackage(platform, value));
    return {std::move(manifest), {}};
  } catch (const Invalid& invalid) {
    return {std::nullopt, invalid.what};
  }
}

}  // namespace brisel::update
