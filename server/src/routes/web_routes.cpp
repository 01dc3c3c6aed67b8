// The built web content at "/", with an index fallback for the app's own routes.
#include <sys/stat.h>

#include "routes/file_serving.hpp"
#include "routes/handlers.hpp"

namespace brisel {
namespace {
bool is_file(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool is_dir(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

void serve_web(App& app, Request& req, const Reply& reply) {
    if (app.cfg.web_dir.empty()) throw HttpError(404, "Not found.");
    std::string rel;
    for (const auto& seg : req.segments) {
        // Decoded segments never climb out of the web folder or carry hidden separators.
        if (seg.empty() || seg == "." || seg == ".." || seg.find('\0') != std::string::npos ||
            seg.find('\\') != std::string::npos || seg.find('/') != std::string::npos)
            throw HttpError(404, "Not found.");
        rel += "/" + seg;
    }
    std::string path = app.cfg.web_dir + rel;
    std::string name = req.segments.empty() ? "index.html" : req.segments.back();
    if (req.segments.empty() || is_dir(path)) {
        path += "/index.html";
        name = "index.html";
    }
    if (!is_file(path)) {
        // Paths without an extension are the app's own routes: answer the entry document.
        if (name.find('.') != std::string::npos) throw HttpError(404, "Not found.");
        path = app.cfg.web_dir + "/index.html";
        name = "index.html";
    }
    auto r = serve_file(path, name, req.range, false);
    if (!r) throw HttpError(404, "Not found.");
    if (name == "index.html") r->headers.push_back({"Cache-Control", "no-cache"});
    reply(std::move(*r));
}

}  // namespace brisel
