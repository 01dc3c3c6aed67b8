// GET /update/history: the release history file, read on each request so it can be edited live.
#include <cstdio>
#include <fstream>

#include "routes/handlers.hpp"

namespace brisel {

void update_history(App& app, Request&, const Reply& reply) {
    ojson history = ojson::array();
    if (!app.cfg.history_file.empty()) {
        std::ifstream in(app.cfg.history_file);
        ojson file = in ? ojson::parse(in, nullptr, false) : ojson(nullptr);
        // Either a bare list or an object holding "history".
        if (file.is_object() && file.contains("history")) file = file["history"];
        if (file.is_array())
            history = std::move(file);
        else
            std::fprintf(stderr, "[server] release history %s is missing or not a list\n", app.cfg.history_file.c_str());
    }
    ojson out = ojson::object();
    out["history"] = std::move(history);
    reply(Response::json(200, out));
}

}  // namespace brisel
