#pragma once
// Users, friendships and friend requests. Friend pairs are also kept in memory, because
// every room request checks them.
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "response.hpp"
#include "store/db.hpp"

namespace brisel {

struct FriendRequest {
    std::string from, to;
};

enum class CreateUser { created, taken };
enum class RequestOutcome { sent, became_friends, to_self, unknown_user, already_friends, duplicate };
enum class RespondOutcome { done, no_request };

class AccountsStore {
public:
    explicit AccountsStore(Db& db) : db_(db) {}
    void load();  // fills the friend cache from the database

    bool user_exists(const std::string& name);
    std::optional<std::string> password_hash(const std::string& name);
    CreateUser create_user(const std::string& name, const std::string& display, const std::string& role,
                           const std::string& pw_hash);
    bool heartbeat(const std::string& name, const std::optional<std::string>& avatar,
                   const std::optional<std::string>& ip, std::int64_t now);

    ojson friends_of(const std::string& name);
    std::vector<FriendRequest> requests(const std::string& name, bool incoming);
    RequestOutcome request(const std::string& from, const std::string& to);
    RespondOutcome respond(const std::string& from, const std::string& to, bool accept);

    // True when the room id's two users are friends.
    bool friends_room(const std::string& room) const;

private:
    void befriend_locked(const std::string& a, const std::string& b);
    Db& db_;
    mutable std::shared_mutex cache_mutex_;
    std::unordered_set<std::string> friend_rooms_;
};

}  // namespace brisel
