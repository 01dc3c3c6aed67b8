// File shares of a room: uploads (already streamed to disk), the state, grants, the call
// leader, deletion and the file bytes.
#include <unistd.h>

#include <cstdio>

#include "disk.hpp"
#include "names.hpp"
#include "routes/acting_user.hpp"
#include "routes/file_serving.hpp"
#include "routes/handlers.hpp"
#include "routes/room_access.hpp"
#include "text.hpp"

namespace brisel {
namespace {

const char* const kFileShare = "file_share_grants";
const char* const kTogether = "together_grants";

ojson file_json(const std::string& room, const FileRecord& f) {
    ojson o = ojson::object();
    o["name"] = f.name;
    o["size"] = f.size;
    o["url"] = "/files/" + percent_encode(room) + "/" + percent_encode(f.name);
    o["owner"] = f.owner;
    return o;
}

}  // namespace

void files_state(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    ojson files = ojson::array();
    for (const auto& f : app.files.list(room.id)) files.push_back(file_json(room.id, f));
    ojson together_grants = app.files.grants(room.id, kTogether);
    auto agreed = [&](const std::string& n) { return together_grants.value(n, false); };
    ojson out = ojson::object();
    out["files"] = std::move(files);
    out["grants"] = app.files.grants(room.id, kFileShare);
    out["together"] = agreed(room.a) && agreed(room.b);
    out["together_grants"] = std::move(together_grants);
    out["call_leader"] = app.files.call_leader(room.id);
    reply(Response::json(200, out));
}

void files_upload(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    std::string from = query_value(req, "from");
    if (from.empty()) throw HttpError(400, "Missing from.");
    from = require_self(req, require_member(room, from));
    std::string raw_name = query_value(req, "name");
    if (raw_name.empty()) throw HttpError(400, "Missing name.");
    auto name = safe_file_name(raw_name);
    if (!name) throw HttpError(400, "Invalid file name.");
    if (!req.upload) throw HttpError(400, "Missing file.");
    UploadedBody upload = *req.upload;
    std::string dir = app.files_dir(room.id);
    bool queued = app.run_blocking([&app, room, from, wanted = *name, upload, dir, reply] {
        try {
            if (!sync_file(upload.temp_path) || !make_dirs(dir)) {
                reply(Response::error(500, "Couldn't store the file."));
                return;
            }
            auto record = app.files.add(room.id, wanted, upload.size, from, [&](const std::string& n) {
                return place_without_replacing(upload.temp_path, dir + "/" + n);
            });
            if (!record) {
                reply(Response::error(500, "Couldn't store the file."));
                return;
            }
            ojson out = ojson::object();
            out["file"] = file_json(room.id, *record);
            reply(Response::ok(out));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[server] upload failed: %s\n", e.what());
            reply(Response::error(500, "Server error."));
        }
    });
    if (!queued) throw HttpError(503, "Server busy, try again.");
}

void files_leader(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    ojson body = parse_body_object(req);
    std::string name = require_self(req, require_member(room, text_member(body, "name")));
    if (flag_member(body, "on"))
        app.files.set_call_leader(room.id, name);
    else
        app.files.clear_call_leader(room.id, name);
    ojson out = ojson::object();
    out["call_leader"] = app.files.call_leader(room.id);
    reply(Response::ok(out));
}

void files_grant(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    ojson body = parse_body_object(req);
    std::string name = require_self(req, require_member(room, text_member(body, "name")));
    std::string feature = text_member(body, "feature", false);
    if (feature.empty()) feature = kFileShare;
    if (feature != kFileShare && feature != kTogether)
        throw HttpError(400, "Unknown feature: use file_share_grants or together_grants.");
    app.files.set_grant(room.id, feature, name, flag_member(body, "allow"));
    ojson out = ojson::object();
    out["feature"] = feature;
    out["grants"] = app.files.grants(room.id, feature);
    reply(Response::ok(out));
}

void files_delete(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    ojson body = parse_body_object(req);
    std::string requester = require_self(req, require_member(room, text_member(body, "requester")));
    std::string file = text_member(body, "file", false);
    if (file.empty()) file = text_member(body, "name", false);
    if (file.empty()) throw HttpError(400, "Missing file.");
    auto record = app.files.find(room.id, file);
    if (!record) throw HttpError(404, "File not found.");
    bool own = record->owner == requester;
    bool granted = room.has(record->owner) && app.files.grant(room.id, kFileShare, record->owner);
    if (!own && !granted) throw HttpError(403, "Only @" + record->owner + " can remove this file.");
    // The record goes first: a crash in between leaves an unlisted file, never a listed hole.
    if (app.files.remove(room.id, record->name)) ::unlink((app.files_dir(room.id) + "/" + record->name).c_str());
    ojson out = ojson::object();
    out["deleted"] = record->name;
    reply(Response::ok(out));
}

void files_clear(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    ojson body = parse_body_object(req);
    std::string raw = text_member(body, "requester", false);
    if (raw.empty()) raw = text_member(body, "name", false);
    if (raw.empty()) throw HttpError(400, "Missing requester.");
    std::string requester = require_self(req, require_member(room, raw));
    std::int64_t deleted = 0;
    for (const auto& name : app.files.names_owned_by(room.id, requester)) {
        if (app.files.remove(room.id, name)) {
            ::unlink((app.files_dir(room.id) + "/" + name).c_str());
            ++deleted;
        }
    }
    ojson out = ojson::object();
    out["deleted"] = deleted;
    reply(Response::ok(out));
}

void files_download(App& app, Request& req, const Reply& reply) {
    Room room = require_room(app, req);
    const std::string& name = req.segments[2];
    // Only listed files are served, so no name can reach outside the room's folder.
    auto record = app.files.find(room.id, name);
    if (!record) throw HttpError(404, "File not found.");
    auto dl = req.query.find("dl");
    bool attachment = dl != req.query.end() && (dl->second == "1" || dl->second == "true");
    auto r = serve_user_file(app.files_dir(room.id) + "/" + record->name, record->name, req.range, attachment);
    if (!r) throw HttpError(404, "File not found.");
    reply(std::move(*r));
}

}  // namespace brisel
