#pragma once
// What a route answers; the HTTP session turns it into a Beast response.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace brisel {

using ojson = nlohmann::ordered_json;

// An open file descriptor shared by the answers that read from it.
struct OpenFile {
    int fd = -1;
    explicit OpenFile(int f) : fd(f) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

struct FileSlice {
    std::shared_ptr<OpenFile> file;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// The JSON text of an answer: compact, UTF-8 kept, broken UTF-8 replaced rather than refused.
std::string dump_answer(const ojson& value);

struct Response {
    int status = 200;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::shared_ptr<const std::string> body;  // shared, never copied per answer
    FileSlice file;                           // used instead of `body` when `file.file` is set
    bool close = false;                       // close the connection after this answer

    static Response json(int status, const ojson& value);
    static Response ok(ojson value = ojson::object());  // adds "ok": true first
    static Response error(int status, const std::string& text);
    static Response raw_json(int status, std::string text);
    static Response empty(int status);
};

}  // namespace brisel
