#include "routes/room_access.hpp"

#include "names.hpp"
#include "request.hpp"

namespace brisel {

Room require_room(App& app, const std::string& room) {
    auto pair = parse_room(room);
    if (!pair) throw HttpError(400, "Invalid room.");
    if (!app.accounts.friends_room(room)) throw HttpError(403, "Only friends can use this conversation.");
    return Room{room, pair->first, pair->second};
}

Room require_room(App& app, const Request& req) {
    Room r = require_room(app, req.segments.at(1));
    if (!req.session_user.empty() && !r.has(req.session_user))
        throw HttpError(403, "You are not part of this conversation.");
    return r;
}

std::string require_member(const Room& room, const std::string& raw_name) {
    std::string name = name_value(raw_name);
    if (!room.has(name)) throw HttpError(403, "That user is not part of this conversation.");
    return name;
}

}  // namespace brisel
