#pragma once
// Where manifests come from: the channel list, and the fetch that walks it.
#include "native/net/http_client.hpp"
#include "native/update/app_manifest.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisel::update {

// "/brisel-manifest.json", appended to a channel base.
inline constexpr std::string_view kManifestPath = "/brisel-manifest.json";

// Every entry with its trailing "/" removed; entries empty after that dropped; order kept.
std::vector<std::string> channelList(const std::vector<std::string>& entries);

// This build's channels: the build setting BRISEL_UPDATE_CHANNEL, or the value of the
// environment variable BRISEL_UPDATE_CHANNEL when that is set (a developer's or a test's own
// channel on loopback).
std::vector<std::string> buildChannels(const std::optional<std::string>& channelVariable);

// What a manifest fetch needs: the HTTP client, the channels in order, the invite token every
// request carries.
struct UpdateSource {
  const net::HttpClient& http;
  std::vector<std::string> channels;
  std::string inviteToken;
};

struct ManifestFetch {
  std::optional<AppManifest> manifest;
  std::string base;   // the channel it came from, trailing "/" removed
  std::string error;  // when there is no manifest
};

// Tries the channels in order; the first whose manifest arrives and reads is the answer. Otherwise
// the last channel's "<manifest URL>: <what went wrong>", or "No Brisel update channel is
// reachable." when there was no channel to try.
ManifestFetch fetchAppManifest(const UpdateSource& source);

// The source of this process: its HTTP client, buildChannels() and its invite token.
UpdateSource processUpdateSource();

}  // namespace brisel::update
