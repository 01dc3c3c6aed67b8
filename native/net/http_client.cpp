#include "native/net/http_client.hpp"

#include <curl/curl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>

#include "native/net/sha256.hpp"
#include "native/platform/env.hpp"

namespace brisel::net {
namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool hasHeader(const HttpRequest& request, std::string_view name) {
  for (const auto& [n, v] : request.headers) {
    if (equalsIgnoringCase(n, name)) return true;
  }
  return false;
}

std::string httpStatusText(long status) {
  return "The server answered with HTTP status " + std::to_string(status) + ".";
}

std::string systemErrorText() { return std::strerror(errno); }

// State shared by one exchange and its callbacks.
struct Exchange {
  CURL* easy = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  HeaderList headers;
  HttpResult result;
  // Set by a callback that stopped the transfer for a reason of its own; wins over curl's text.
  std::string abortReason;
  std::uint64_t maxBodyBytes = 0;  // zero: no limit

  // False (and the transfer to be ended) when `bytes` more would pass the body limit.
  bool bodyFits(std::size_t bytes) {
    if (maxBodyBytes == 0 || result.received + bytes <= maxBodyBytes) return true;
    result.bodyTooLarge = true;
    abortReason = "The answer is larger than " + std::to_string(maxBodyBytes) + " bytes.";
    return false;
  }

  // Where the answer body goes: memory (default) or a file.
  bool toFile = false;
  const std::filesystem::path* filePath = nullptr;
  const DownloadOptions* download = nullptr;
  std::ofstream file;
  bool fileOpened = false;
};

size_t writeToMemory(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  if (!ex->bodyFits(size * count)) return 0;
  ex->result.body.append(data, size * count);
  ex->result.received += size * count;
  return size * count;
}

// Called by curl about once a second and with every chunk: a non-zero answer ends the transfer.
int checkCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* ex = static_cast<Exchange*>(user);
  if (!ex->download->cancel || !ex->download->cancel->load()) return 0;
  ex->abortReason = kDownloadCancelled;
  return 1;
}

size_t writeToFile(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  if (!ex->fileOpened) {
    long status = 0;
    curl_easy_getinfo(ex->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400) {  // an error page is not the file asked for
      ex->abortReason = httpStatusText(status);
      return 0;
    }
    if (status >= 300) return bytes;  // nor is a redirect's page
    ex->file.open(*ex->filePath, std::ios::binary | std::ios::trunc);
    if (!ex->file) {
      ex->abortReason = "Could not create " + ex->filePath->string() + ": " + systemErrorText();
      return 0;
    }
    ex->fileOpened = true;
  }
  if (!ex->bodyFits(bytes)) return 0;
  ex->file.write(data, static_cast<std::streamsize>(bytes));
  if (!ex->file) {
    ex->abortReason = "Could not write " + ex->filePath->string() + ": " + systemErrorText();
    return 0;
  }
  ex->result.received += bytes;
  if (ex->download->digest) ex->download->digest->update(data, bytes);
  if (ex->download->progress) {
    curl_off_t total = -1;
    curl_easy_getinfo(ex->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    ex->download->progress(ex->result.received,
                           total >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(total))
                                      : std::nullopt);
  }
  return bytes;
}

struct UploadSource {
  std::ifstream in;
  std::uint64_t size = 0;
  std::uint64_t sent = 0;
  std::string path;
  Exchange* exchange = nullptr;
  const UploadProgress* progress = nullptr;
};

size_t readFromFile(char* buffer, size_t size, size_t count, void* user) {
  auto* source = static_cast<UploadSource*>(user);
  const std::uint64_t left = source->size - source->sent;
  if (left == 0) return 0;
  const size_t want = static_cast<size_t>(std::min<std::uint64_t>(left, size * count));
  source->in.read(buffer, static_cast<std::streamsize>(want));
  const auto got = static_cast<size_t>(source->in.gcount());
  if (got == 0) {
    // The announced length can no longer be honoured: stop rather than send a short body.
    source->exchange->abortReason =
        source->in.bad() ? "Could not read " + source->path + "."
                         : "The file " + source->path + " became shorter during the upload.";
    return CURL_READFUNC_ABORT;
  }
  source->sent += got;
  if (source->progress && *source->progress) (*source->progress)(source->sent, source->size);
  return got;
}

int seekFile(void* user, curl_off_t offset, int origin) {
  auto* source = static_cast<UploadSource*>(user);
  if (origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  source->in.clear();
  source->in.seekg(offset);
  if (!source->in) return CURL_SEEKFUNC_FAIL;
  source->sent = static_cast<std::uint64_t>(offset);
  return CURL_SEEKFUNC_OK;
}

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Prepares the common options; answers false (with result.error set) when curl cannot start.
bool prepare(Exchange& ex, Easy& easy, const HttpRequest& request) {
  easy.reset(curl_easy_init());
  if (!easy) {
    ex.result.error = "Could not start an HTTP request.";
    return false;
  }
  ex.easy = easy.get();
  ex.maxBodyBytes = request.maxBodyBytes;
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, ex.errorBuffer);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);  // several threads may run requests
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // A certificate authority bundle trusted instead of the system's (a private update channel, or
  // the test authority of a loopback channel); verification itself always stays on.
  if (auto bundle = platform::processEnv("BRISEL_CA_BUNDLE"); bundle && !bundle->empty())
    curl_easy_setopt(e, CURLOPT_CAINFO, bundle->c_str());
  if (request.timeout.count() > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_slist* list = nullptr;
  for (const auto& [name, value] : request.headers) {
    // "Name;" is curl's way of sending a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    list = curl_slist_append(list, line.c_str());
  }
  ex.headers.reset(list);
  return true;
}

void perform(Exchange& ex, Easy& easy) {
  if (ex.headers) curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, ex.headers.get());
  CURLcode code = curl_easy_perform(easy.get());
  long status = 0;
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
  ex.result.status = status;
  char* location = nullptr;
  if (status >= 300 && status < 400 && curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
    ex.result.location = location;
  if (!ex.abortReason.empty()) {
    ex.result.error = ex.abortReason;
  } else if (code != CURLE_OK) {
    ex.result.error = ex.errorBuffer[0] ? std::string(ex.errorBuffer) : std::string(curl_easy_strerror(code));
  }
}

}  // namespace

std::string HttpResult::failure() const {
  if (!error.empty()) return error;
  if (status >= 400) return httpStatusText(status);
  return "";
}

HttpClient::HttpClient() { initialiseCurlOnce(); }

HttpResult HttpClient::get(const HttpRequest& request) const {
  Exchange ex;
  Easy easy;
  if (!prepare(ex, easy, request)) return ex.result;
  curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, writeToMemory);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &ex);
  perform(ex, easy);
  return ex.result;
}

HttpResult HttpClient::downloadToFile(const HttpRequest& request, const std::filesystem::path& file,
                                      const DownloadOptions& options) const {
  Exchange ex;
  ex.toFile = true;
  ex.filePath = &file;
  ex.download = &options;
  Easy easy;
  if (!prepare(ex, easy, request)) return ex.result;
  curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_BUFFERSIZE, 128L * 1024);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, writeToFile);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &ex);
  if (options.cancel) {
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFOFUNCTION, checkCancelled);
    curl_easy_setopt(easy.get(), CURLOPT_XFERINFODATA, &ex);
    curl_easy_setopt(easy.get(), CURLOPT_NOPROGRESS, 0L);
  }
  perform(ex, easy);
  if (ex.result.error.empty() && ex.result.status >= 400) ex.result.error = httpStatusText(ex.result.status);
  if (ex.result.error.empty() && !ex.fileOpened) {  // an empty body still makes a (empty) file
    ex.file.open(file, std::ios::binary | std::ios::trunc);
    if (!ex.file) ex.result.error = "Could not create " + file.string() + ": " + systemErrorText();
    ex.fileOpened = static_cast<bool>(ex.file);
  }
  if (ex.fileOpened) {
    ex.file.close();
    if (!ex.file && ex.result.error.empty()) ex.result.error = "Could not write " + file.string() + ".";
  }
  if (!ex.result.error.empty() && ex.fileOpened && !options.keepPartialFile) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
  return ex.result;
}

HttpResult HttpClient::postFile(const HttpRequest& request, const std::filesystem::path& file,
                                const UploadProgress& progress) const {
  Exchange ex;
  UploadSource source;
  source.progress = &progress;
  source.path = file.string();
  source.exchange = &ex;
  std::error_code sizeError;
  source.size = std::filesystem::file_size(file, sizeError);
  if (sizeError) {
    ex.result.error = "Could not read " + source.path + ": " + sizeError.message();
    return ex.result;
  }
  source.in.open(file, std::ios::binary);
  if (!source.in) {
    ex.result.error = "Could not open " + source.path + ": " + systemErrorText();
    return ex.result;
  }
  HttpRequest withDefaults = request;
  if (!hasHeader(request, "Content-Type")) withDefaults.headers.emplace_back("Content-Type", "application/octet-stream");
  Easy easy;
  if (!prepare(ex, easy, withDefaults)) return ex.result;
  // Send the body at once: a server that never answers "100 Continue" would otherwise stall each
  // large upload for a second. ("Expect:" makes curl leave the header out.)
  if (!hasHeader(request, "Expect")) ex.headers.reset(curl_slist_append(ex.headers.release(), "Expect:"));
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_POST, 1L);
  curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(source.size));
  // Large reads: fewer trips through the callback and the socket for big files.
  curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
  curl_easy_setopt(e, CURLOPT_READFUNCTION, readFromFile);
  curl_easy_setopt(e, CURLOPT_READDATA, &source);
  curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, seekFile);
  curl_easy_setopt(e, CURLOPT_SEEKDATA, &source);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeToMemory);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &ex);
  perform(ex, easy);
  return ex.result;
}

struct KeptConnection::State {
  Easy easy;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  HeaderList headers;
  // What `headers` was built from: rebuilt only when a request brings different ones.
  std::vector<std::pair<std::string, std::string>> headerSource;
  bool headersBuilt = false;
  std::string url;
  long timeoutMs = -1;
  HttpResult result;
  std::function<bool()> abandon;
  bool abandoned = false;
};

namespace {

size_t writeToKeptBody(char* data, size_t size, size_t count, void* user) {
  static_cast<HttpResult*>(user)->body.append(data, size * count);
  return size * count;
}

int checkAbandon(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* state = static_cast<KeptConnection::State*>(user);
  if (state->abandon && state->abandon()) {
    state->abandoned = true;
    return 1;
  }
  return 0;
}

}  // namespace

KeptConnection::KeptConnection(std::function<bool()> abandon) : state_(std::make_unique<State>()) {
  initialiseCurlOnce();
  state_->abandon = std::move(abandon);
  state_->easy.reset(curl_easy_init());
  CURL* e = state_->easy.get();
  if (!e) return;
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, state_->errorBuffer);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_POST, 1L);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeToKeptBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &state_->result);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, checkAbandon);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, state_.get());
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
}

KeptConnection::~KeptConnection() = default;

const HttpResult& KeptConnection::post(const HttpRequest& request, std::string_view body) {
  State& st = *state_;
  HttpResult& result = st.result;
  result.status = 0;
  result.body.clear();
  result.error.clear();
  result.received = 0;
  st.abandoned = false;
  st.errorBuffer[0] = 0;
  CURL* e = st.easy.get();
  if (!e) {
    result.error = "Could not start an HTTP request.";
    return result;
  }
  if (st.url != request.url) {
    st.url = request.url;
    curl_easy_setopt(e, CURLOPT_URL, st.url.c_str());
  }
  const long timeoutMs = static_cast<long>(request.timeout.count());
  if (st.timeoutMs != timeoutMs) {
    st.timeoutMs = timeoutMs;
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs > 0 ? timeoutMs : 0L);
  }
  if (!st.headersBuilt || st.headerSource != request.headers) {
    st.headerSource = request.headers;
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers) {
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      list = curl_slist_append(list, line.c_str());
    }
    if (!hasHeader(request, "Content-Type")) list = curl_slist_append(list, "Content-Type: application/octet-stream");
    if (!hasHeader(request, "Expect")) list = curl_slist_append(list, "Expect:");
    st.headers.reset(list);
    st.headersBuilt = true;
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, st.headers.get());
  }
  // The body is sent straight from the caller's memory (no copy).
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  CURLcode code = curl_easy_perform(e);
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &result.status);
  long opened = 0;
  curl_easy_getinfo(e, CURLINFO_NUM_CONNECTS, &opened);
  connectionsOpened_ += opened;
  result.received = result.body.size();
  if (st.abandoned) {
    result.error = "Abandoned.";
  } else if (code != CURLE_OK) {
    result.error = st.errorBuffer[0] ? std::string(st.errorBuffer) : std::string(curl_easy_strerror(code));
  }
  return result;
}

}  // namespace brisel::net
