#include "native/net/server_connection.hpp"

#include <chrono>
#include <iostream>

#include "native/net/percent_encoding.hpp"
#include "native/platform/env.hpp"

namespace brisel::net {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

constexpr std::chrono::milliseconds kHealthLimit{1000};

}  // namespace

ServerSettings deploymentServerSettings() {
  // The values come from the build (native/net/CMakeLists.txt); never written into logic.
  return ServerSettings{BRISEL_DEPLOYMENT_PRIVATE_SERVER, BRISEL_DEPLOYMENT_PUBLIC_TUNNEL,
                        std::string(trimmed(BRISEL_DEPLOYMENT_INVITE_TOKEN))};
}

std::string withInvite(std::string_view url, std::string_view inviteToken) {
  std::string out(url);
  if (inviteToken.empty() || url.find("?invite=") != std::string_view::npos ||
      url.find("&invite=") != std::string_view::npos) {
    return out;
  }
  out += url.find('?') != std::string_view::npos ? '&' : '?';
  out += "invite=";
  out += percentEncode(inviteToken);
  return out;
}

HttpRequest serverRequest(std::string_view url, std::string_view inviteToken, std::string_view session) {
  HttpRequest request;
  request.url = withInvite(url, inviteToken);
  if (!inviteToken.empty()) request.headers.emplace_back("X-Brisel-Invite", std::string(inviteToken));
  if (!session.empty()) request.headers.emplace_back("X-Brisel-Session", std::string(session));
  return request;
}

std::vector<std::string> nativeCandidates(const std::optional<std::string>& serverUrlVariable,
                                          const ServerSettings& settings) {
  std::vector<std::string> candidates;
  if (serverUrlVariable) {
    std::string_view value = trimmed(*serverUrlVariable);
    while (!value.empty() && value.back() == '/') value.remove_suffix(1);
    if (!value.empty()) candidates.emplace_back(value);
  }
  candidates.push_back(settings.privateServer);
  candidates.push_back(settings.publicTunnel);
  return candidates;
}

std::string selectServerBase(const std::vector<std::string>& candidates, std::string_view publicTunnel,
                             const HttpClient& http, std::ostream& diagnostics) {
  for (const std::string& candidate : candidates) {
    HttpRequest probe;
    probe.url = candidate + "/health";
    probe.timeout = kHealthLimit;
    HttpResult answer = http.get(probe);
    if (answer.answered() && answer.status == 200) {
      diagnostics << "[server] using Brisel server base: " << candidate << '\n' << std::flush;
      return candidate;
    }
  }
  diagnostics << "[server] no Brisel server base answered /health; defaulting to public tunnel\n" << std::flush;
  return std::string(publicTunnel);
}

ServerConnection::ServerConnection(const HttpClient& http, BaseSelector selectBase, std::string inviteToken)
    : http_(http), selectBase_(std::move(selectBase)), inviteToken_(std::move(inviteToken)) {}

const std::string& ServerConnection::base() {
  std::call_once(once_, [this] { base_ = selectBase_(); });
  return base_;
}

void ServerConnection::setSession(std::string session) {
  std::lock_guard lock(sessionMutex_);
  session_ = std::move(session);
}

std::string ServerConnection::session() const {
  std::lock_guard lock(sessionMutex_);
  return session_;
}

std::vector<std::string> processCandidates() {
  return nativeCandidates(platform::processEnv("BRISEL_SERVER_URL"), deploymentServerSettings());
}

ServerConnection& processServerConnection() {
  static const HttpClient http;
  static ServerConnection connection(
      http,
      [] { return selectServerBase(processCandidates(), deploymentServerSettings().publicTunnel, http, std::cerr); },
      deploymentServerSettings().inviteToken);
  return connection;
}

}  // namespace brisel::net
