#pragma once
// The update manifest a channel serves: the newest version and one package per platform.
// Read strictly: both members required, a member given twice anywhere makes it invalid, every
// package needs its `url`, and the members this client uses must have their types.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace brisel::update {

struct AppPackage {
  std::string url = {};
  std::optional<std::string> sha256 = {};
  std::optional<std::uint64_t> size = {};
  std::optional<std::string> kind = {};

  // `kind` "installer" in any letter case.
  bool isInstaller() const;
};

struct AppManifest {
  std::string version = {};
  std::map<std::string, AppPackage> packages = {};

  const AppPackage* package(const std::string& platformKey) const;
};

struct AppManifestRead {
  std::optional<AppManifest> manifest;
  std::string error;  // what was wrong, when there is no manifest
};

// Bodies beyond this many bytes are refused unread: a manifest is a few hundred bytes. The fetch
// stops receiving there too, so a huge or endless body is never held.
inline constexpr std::size_t kMaxManifestBytes = 1024 * 1024;

// "The update manifest is larger than 1048576 bytes."
std::string manifestTooLargeText();

AppManifestRead parseAppManifest(std::string_view body);

}  // namespace brisel::update
