#pragma once
// The native HTTP/1.1 client (libcurl, TLS verified): a GET answered into memory, a GET streamed
// into a file, and a POST whose body is streamed from a file. It adds nothing on its own: requests
// to the Brisel server get their invite header and query from ServerConnection::request
// (server_connection.hpp).
//
// Every call runs to completion on the calling thread; one HttpClient may be used from several
// threads at once (each call has its own connection).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brisel::net {

class Sha256;

struct HttpRequest {
  std::string url;  // absolute address
  std::vector<std::pair<std::string, std::string>> headers;  // extra request headers (name, value)
  // Limit for the whole exchange, body included; zero means no limit.
  std::chrono::milliseconds timeout{0};
  // Most answer body bytes taken; zero means no limit. The transfer ends as soon as more arrive,
  // so a hostile or broken server cannot make the caller hold (or write) an endless body.
  std::uint64_t maxBodyBytes = 0;
};

// The outcome of one exchange. `error` is set when no complete answer arrived (refused,
// unresolved, timed out, cut off mid-body, or a local file could not be read or written) -- and,
// for downloadToFile only, also on a status of 400 or above. Otherwise the answer is in `status`
// and `body`, whatever the status (404 and 500 are answers, not errors). `status` keeps the
// status line's code even when the body then failed; it is 0 when none arrived.
struct HttpResult {
  long status = 0;
  std::string body;            // get() and postFile(): the answer body; downloadToFile(): empty
  std::string error;           // human-readable failure text; empty when an answer arrived
  std::uint64_t received = 0;  // body bytes received (written to the file by downloadToFile)
  // A redirect's absolute target (status 300 to 399); redirects are never followed here, so the
  // caller decides where its headers may go.
  std::string location;
  // The body went beyond the request's `maxBodyBytes`; `error` then says so.
  bool bodyTooLarge = false;

  bool answered() const { return error.empty(); }
  // For callers that treat a status of 400 or above as a failure: `error`, or
  // "The server answered with HTTP status N." for such a status; empty otherwise.
  std::string failure() const;
};

// Called on the calling thread as body bytes arrive: bytes so far, and the total when the server
// announced one (Content-Length).
using DownloadProgress = std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

// Called on the calling thread as body bytes go out: bytes sent so far and the body's length.
using UploadProgress = std::function<void(std::uint64_t sent, std::uint64_t total)>;

struct DownloadOptions {
  DownloadProgress progress;
  // Every body chunk is also fed into this digest (in arrival order), so the caller can read the
  // SHA-256 of the file without reading it again. Not reset by the download.
  Sha256* digest = nullptr;
  // On failure the file is removed unless this is set (then what arrived stays in place).
  bool keepPartialFile = false;
  // When set and it turns true, the transfer ends (within about a second, even while no bytes
  // arrive) and fails with kDownloadCancelled.
  const std::atomic<bool>* cancel = nullptr;
};

inline constexpr const char* kDownloadCancelled = "The download was cancelled.";

class HttpClient {
 public:
  HttpClient();

  // GET; the answer body is kept in memory (for small JSON answers: give `maxBodyBytes` wherever
  // the server is not trusted to keep it small).
  HttpResult get(const HttpRequest& request) const;

  // GET whose body is written to `file` (created, or truncated if it exists) as it arrives, never
  // held whole in memory. Fails (with `error` set, and `status` kept when one arrived) on a
  // transport failure, a time-out of `request.timeout`, a status of 400 or above, or a file error;
  // the file is then removed unless `options.keepPartialFile`.
  HttpResult downloadToFile(const HttpRequest& request, const std::filesystem::path& file,
                            const DownloadOptions& options = {}) const;

  // POST whose body is the bytes of `file`, streamed from disk with "Content-Length" set to the
  // file's length. "Content-Type" is "application/octet-stream" unless the request gives one.
  // The answer body is kept in memory. `progress`, when set, is told of every chunk sent.
  HttpResult postFile(const HttpRequest& request, const std::filesystem::path& file,
                      const UploadProgress& progress = {}) const;
};

// One libcurl handle kept across requests, so that a loop of small POSTs to one server reuses a
// single connection (HTTP/1.1 keep-alive) and allocates no new handle, header list or buffers
// per request. For one thread at a time.
class KeptConnection {
 public:
  // `abandon` is asked while a request runs; answering true cuts the request short (its result
  // then carries the error "Abandoned."), so a loop can stop without waiting for a slow server.
  explicit KeptConnection(std::function<bool()> abandon = {});
  ~KeptConnection();
  KeptConnection(const KeptConnection&) = delete;
  KeptConnection& operator=(const KeptConnection&) = delete;

  // POST of `body` from memory. "Content-Type" is "application/octet-stream" unless the request
  // gives one. The answer body is kept in `result.body` (the same string is reused, so its
  // storage survives from one request to the next).
  const HttpResult& post(const HttpRequest& request, std::string_view body);

  // How many connections the handle has opened so far (1 while keep-alive holds).
  long connectionsOpened() const { return connectionsOpened_; }

  struct State;  // the handle and what it was last given (http_client.cpp)

 private:
  std::unique_ptr<State> state_;
  long connectionsOpened_ = 0;
};

}  // namespace brisel::net
