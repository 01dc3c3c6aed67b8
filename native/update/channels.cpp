#include "native/update/channels.hpp"

#include "native/net/server_connection.hpp"
#include "native/platform/env.hpp"

#ifndef BRISEL_DEPLOYMENT_UPDATE_CHANNEL
#define BRISEL_DEPLOYMENT_UPDATE_CHANNEL "https://brisel-updates.invalid"
#endif

namespace brisel::update {

std::vector<std::string> channelList(const std::vector<std::string>& entries) {
  std::vector<std::string> list;
  for (std::string entry : entries) {
    while (!entry.empty() && entry.back() == '/') entry.pop_back();
    if (!entry.empty()) list.push_back(std::move(entry));
  }
  return list;
}

std::vector<std::string> buildChannels(const std::optional<std::string>& channelVariable) {
  if (channelVariable && !channelVariable->empty()) return channelList({*channelVariable});
  return channelList({BRISEL_DEPLOYMENT_UPDATE_CHANNEL});
}

ManifestFetch fetchAppManifest(const UpdateSource& source) {
  ManifestFetch fetch;
  fetch.error = "No Brisel update channel is reachable.";
  for (const std::string& entry : source.channels) {
    std::string base = entry;
    while (!base.empty() && base.back() == '/') base.pop_back();
    const std::string url = base + std::string(kManifestPath);
    net::HttpRequest request = net::serverRequest(url, source.inviteToken);
    request.maxBodyBytes = kMaxManifestBytes;
    net::HttpResult answer = source.http.get(request);
    if (answer.bodyTooLarge) {
      fetch.error = url + ": " + manifestTooLargeText();
      continue;
    }
    if (std::string failure = answer.failure(); !failure.empty()) {
      fetch.error = url + ": " + failure;
      continue;
    }
    AppManifestRead read = parseAppManifest(answer.body);
    if (!read.manifest) {
      fetch.error = url + ": " + read.error;
      continue;
    }
    return {std::move(read.manifest), base, {}};
  }
  return fetch;
}

UpdateSource processUpdateSource() {
  net::ServerConnection& server = net::processServerConnection();
  return {server.http(), buildChannels(platform::processEnv("BRISEL_UPDATE_CHANNEL")), server.inviteToken()};
}

}  // namespace brisel::update
