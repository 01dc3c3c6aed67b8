#include "response.hpp"

#include <unistd.h>

namespace brisel {

OpenFile::~OpenFile() {
    if (fd >= 0) ::close(fd);
}

std::string dump_answer(const ojson& value) { return value.dump(-1, ' ', false, ojson::error_handler_t::replace); }

Response Response::json(int status, const ojson& value) { return raw_json(status, dump_answer(value)); }

Response Response::raw_json(int status, std::string text) {
    Response r;
    r.status = status;
    r.body = std::make_shared<const std::string>(std::move(text));
    return r;
}

Response Response::ok(ojson value) {
    ojson out = ojson::object();
    out["ok"] = true;
    for (auto& [k, v] : value.items())
        if (k != "ok") out[k] = v;
    return json(200, out);
}

Response Response::error(int status, const std::string& text) {
    ojson out = ojson::object();
    out["ok"] = false;
    out["error"] = text;
    return json(status, out);
}

Response Response::empty(int status) {
    Response r;
    r.status = status;
    r.content_type.clear();
    return r;
}

}  // namespace brisel
