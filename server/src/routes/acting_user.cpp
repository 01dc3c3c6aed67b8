#include "routes/acting_user.hpp"

namespace brisel {

const std::string& require_self(const Request& req, const std::string& name) {
    if (!req.session_user.empty() && name != req.session_user)
        throw HttpError(403, "You are signed in as @" + req.session_user + ", not @" + name + ".");
    return name;
}

}  // namespace brisel
