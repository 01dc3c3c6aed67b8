// Published games: package upload, manifest assembly, list and package bytes.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "disk.hpp"
#include "names.hpp"
#include "routes/file_serving.hpp"
#include "routes/handlers.hpp"
#include "text.hpp"

namespace brisel {
namespace {

std::string package_url(const GamePackageRecord& p) {
    return "/games/package/" + percent_encode(p.game_id) + "/" + percent_encode(p.platform) + "/" +
           percent_encode(p.version) + ".zip";
}

// The optional per-game settings file DATA/games/{id}/network.json; only known members are
// taken, and only with the right types.
std::optional<ojson> network_settings(App& app, const std::string& game_id) {
    std::ifstream in(app.games_dir() + "/" + game_id + "/network.json");
    if (!in) return std::nullopt;
    ojson file = ojson::parse(in, nullptr, false);
    if (!file.is_object()) {
        std::fprintf(stderr, "[server] ignoring unreadable network.json of game %s\n", game_id.c_str());
        return std::nullopt;
    }
    ojson net = ojson::object();
    auto host = file.find("host_ip");
    net["host_ip"] = host != file.end() && host->is_string() ? host->get<std::string>() : std::string();
    for (const char* key : {"launch_args", "host_args", "join_args"}) {
        ojson list = ojson::array();
        if (auto it = file.find(key); it != file.end() && it->is_array())
            for (const auto& a : *it)
                if (a.is_string()) list.push_back(a);
        net[key] = std::move(list);
    }
    return net;
}

std::optional<ojson> manifest(App& app, const std::string& game_id) {
    auto packages = app.games.packages(game_id);  // oldest first
    if (packages.empty()) return std::nullopt;
    const GamePackageRecord* newest = nullptr;
    std::map<std::string, const GamePackageRecord*> per_platform;
    for (const auto& p : packages) {
        if (!newest || !version_less(p.version, newest->version)) newest = &p;
        auto& slot = per_platform[p.platform];
        if (!slot || !version_less(p.version, slot->version)) slot = &p;
    }
    ojson m = ojson::object();
    m["game_id"] = game_id;
    m["game"] = newest->game;
    m["version"] = newest->version;
    ojson pk = ojson::object();
    for (const auto& [platform, p] : per_platform) {
        ojson entry = ojson::object();
        entry["url"] = package_url(*p);
        entry["launch"] = p->launch;
        entry["size"] = p->size;
        entry["sha256"] = p->sha256;
        pk[platform] = std::move(entry);
    }
    m["packages"] = std::move(pk);
    if (auto net = network_settings(app, game_id)) m["network"] = std::move(*net);
    return m;
}

std::string strip_suffix(const std::string& s, const std::string& suffix) {
    if (s.size() <= suffix.size() || s.compare(s.size() - suffix.size(), suffix.size(), suffix) != 0) return {};
    return s.substr(0, s.size() - suffix.size());
}

}  // namespace

void games_publish(App& app, Request& req, const Reply& reply) {
    GamePackageRecord p;
    p.game_id = query_value(req, "game_id");
    p.platform = query_value(req, "platform");
    p.version = query_value(req, "version");
    p.launch = query_value(req, "launch");
    p.game = query_value(req, "name");
    if (!valid_game_id(p.game_id)) throw HttpError(400, "Invalid game_id.");
    if (!valid_platform(p.platform)) throw HttpError(400, "Invalid platform.");
    if (!valid_version(p.version)) throw HttpError(400, "Invalid version.");
    if (!valid_launch_path(p.launch)) throw HttpError(400, "Invalid launch path.");
    if (!valid_utf8(p.game) || p.game.find('\0') != std::string::npos || utf8_length(p.game) > 200)
        throw HttpError(400, "Invalid name.");
    if (p.game.empty()) p.game = p.game_id;
    if (!req.upload || req.upload->size == 0) throw HttpError(400, "Missing package.");
    UploadedBody upload = *req.upload;
    p.size = upload.size;
    p.sha256 = upload.sha256_hex;
    p.file = p.game_id + "/" + p.version + "-" + p.platform + ".zip";
    bool queued = app.run_blocking([&app, p, upload, reply] {
        try {
            std::string dir = app.games_dir() + "/" + p.game_id;
            if (!sync_file(upload.temp_path) || !make_dirs(dir) ||
                !place_replacing(upload.temp_path, app.games_dir() + "/" + p.file)) {
                reply(Response::error(500, "Couldn't store the package."));
                return;
            }
            if (auto old = app.games.put(p)) ::unlink((app.games_dir() + "/" + *old).c_str());
            std::fprintf(stderr, "[server] published %s %s for %s\n", p.game_id.c_str(), p.version.c_str(),
                         p.platform.c_str());
            ojson out = ojson::object();
            out["manifest"] = manifest(app, p.game_id).value_or(ojson::object());
            reply(Response::ok(out));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[server] publish failed: %s\n", e.what());
            reply(Response::error(500, "Server error."));
        }
    });
    if (!queued) throw HttpError(503, "Server busy, try again.");
}

void games_list(App& app, Request&, const Reply& reply) {
    ojson games = ojson::array();
    for (const auto& id : app.games.game_ids())
        if (auto m = manifest(app, id)) games.push_back(std::move(*m));
    ojson out = ojson::object();
    out["games"] = std::move(games);
    reply(Response::json(200, out));
}

void games_manifest(App& app, Request& req, const Reply& reply) {
    std::string id = strip_suffix(req.segments[2], ".json");
    if (!valid_game_id(id)) throw HttpError(404, "Game not found.");
    auto m = manifest(app, id);
    if (!m) throw HttpError(404, "Game not found.");
    reply(Response::json(200, *m));
}

void games_package(App& app, Request& req, const Reply& reply) {
    const std::string& id = req.segments[2];
    const std::string& platform = req.segments[3];
    std::string version = strip_suffix(req.segments[4], ".zip");
    if (!valid_game_id(id) || !valid_platform(platform) || !valid_version(version))
        throw HttpError(404, "Package not found.");
    auto p = app.games.package(id, platform, version);
    if (!p) throw HttpError(404, "Package not found.");
    auto r = serve_user_file(app.games_dir() + "/" + p->file, id + "-" + platform + ".zip", req.range, false);
    if (!r) throw HttpError(404, "Package not found.");
    reply(std::move(*r));
}

}  // namespace brisel
