#pragma once
// A small HTTP client for the tests (libcurl), plus a raw socket for byte-level cases.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace brisel::test {

using json = nlohmann::ordered_json;

struct HttpResult {
    long status = 0;
    std::string body;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string error;                           // transport failure
    json json_body() const { return json::parse(body, nullptr, false); }
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

using Headers = std::vector<std::string>;  // "Name: value"

HttpResult http(const std::string& method, const std::string& url, const std::string& body = "",
                const Headers& headers = {});
HttpResult get(const std::string& url, const Headers& headers = {});
HttpResult post_json(const std::string& url, const json& body, const Headers& headers = {});
// Streams a file as the request body (like `curl -T`), with Expect: 100-continue above 1 MiB.
HttpResult post_file(const std::string& url, const std::string& path, const Headers& headers = {});

// Byte-level connection for malformed or interrupted requests.
class RawConnection {
public:
    explicit RawConnection(int port);
    ~RawConnection();
    bool send(const std::string& bytes);
    // Reads until the peer closes or `timeout_ms` passes.
    std::string read_all(int timeout_ms = 2000);
    // Reads until "\r\n\r\n" plus Content-Length bytes arrived (one answer).
    std::string read_response(int timeout_ms = 2000);
    void close();

private:
    int fd_ = -1;
    std::string pending_;
};

std::string write_temp_file(const std::string& dir, const std::string& name, const std::string& bytes);
std::string read_file(const std::string& path);

}  // namespace brisel::test
