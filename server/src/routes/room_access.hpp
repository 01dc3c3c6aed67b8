#pragma once
// Who may touch a room: a well-formed room id of two friends, and only its two users.
#include <string>
#include <utility>

#include "app.hpp"
#include "request.hpp"

namespace brisel {

struct Room {
    std::string id, a, b;
    bool has(const std::string& name) const { return name == a || name == b; }
};

// Refuses (HttpError) an invalid room id or a room of two users who are not friends.
Room require_room(App& app, const std::string& room);
// The room named by the request's path; a signed-in user must also be one of its two users.
Room require_room(App& app, const Request& req);
// Refuses a name that is not one of the room's two users (after normalising it).
std::string require_member(const Room& room, const std::string& raw_name);

}  // namespace brisel
