#pragma once
// The native side of the Brisel server connection: the candidate list, the once-only choice of the
// server base by a /health probe, and the preparation of requests with the invite token (header
// "X-Brisel-Invite" and query parameter `invite`).
//
// Typical use in a handler that was given `ServerConnection& server`:
//   std::string url = server.base() + "/games/manifest/" + percentEncode(gameId) + ".json";
//   HttpResult r = server.http().get(server.request(url));
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "native/net/http_client.hpp"

namespace brisel::net {

// Deployment settings of this build (CMake cache options BRISEL_PRIVATE_SERVER,
// BRISEL_PUBLIC_TUNNEL, BRISEL_INVITE_TOKEN).
struct ServerSettings {
  std::string privateServer;  // the private-network server, plain HTTP on port 8766
  std::string publicTunnel;   // the public tunnel, HTTPS
  std::string inviteToken;    // trimmed; empty means requests carry no invite at all
};
ServerSettings deploymentServerSettings();

// The address with the invite query parameter added: unchanged when the token is empty or the
// address already holds "?invite=" or "&invite="; otherwise "&" (or "?" when the address has no
// "?"), "invite=" and the percent-encoded token.
std::string withInvite(std::string_view url, std::string_view inviteToken);

// The native GET and POST request to an absolute address: the invite query parameter added and
// the header "X-Brisel-Invite" set (neither with an empty token), and the signed-in user's
// session in the header "X-Brisel-Session" (none when empty). No time limit.
HttpRequest serverRequest(std::string_view url, std::string_view inviteToken, std::string_view session = {});

// The native candidates in order: the value of BRISEL_SERVER_URL (surrounding white space and
// every trailing "/" removed) when that leaves something, the private-network server, the public
// tunnel.
std::vector<std::string> nativeCandidates(const std::optional<std::string>& serverUrlVariable,
                                          const ServerSettings& settings);

// This process's candidates: nativeCandidates of its BRISEL_SERVER_URL and the deployment's
// settings (what processServerConnection() chooses from).
std::vector<std::string> processCandidates();

// One selection: GET candidate + "/health" for each candidate in order (1 s limit, no invite
// header); the first to answer status 200 exactly is chosen and announced on `diagnostics` as
// "[server] using Brisel server base: ...". When none does, the line
// "[server] no Brisel server base answered /health; defaulting to public tunnel" is written and
// `publicTunnel` is the answer.
std::string selectServerBase(const std::vector<std::string>& candidates, std::string_view publicTunnel,
                             const HttpClient& http, std::ostream& diagnostics);

// What a handler needs to reach the Brisel server: the HTTP client, the base (chosen once, on
// the first call of base(); concurrent first callers wait for that one selection), the invite
// token and the signed-in user's session (handed over by the page, or by BRISEL_SESSION in
// brisel-cli; it may change at any time from another thread).
class ServerConnection {
 public:
  using BaseSelector = std::function<std::string()>;

  ServerConnection(const HttpClient& http, BaseSelector selectBase, std::string inviteToken);

  const std::string& base();
  HttpRequest request(std::string_view url) const { return serverRequest(url, inviteToken_, session()); }
  void setSession(std::string session);
  std::string session() const;
  const HttpClient& http() const { return http_; }
  const std::string& inviteToken() const { return inviteToken_; }

 private:
  const HttpClient& http_;
  BaseSelector selectBase_;
  std::string inviteToken_;
  std::once_flag once_;
  std::string base_;
  mutable std::mutex sessionMutex_;
  std::string session_;
};

// The process's connection: this build's deployment settings, BRISEL_SERVER_URL from the process
// environment, diagnostics on the standard error stream.
ServerConnection& processServerConnection();

}  // namespace brisel::net
