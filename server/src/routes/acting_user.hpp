#pragma once
// A signed-in client acts only as its own user: every name that acts in a request (sender,
// reader, requester, mailbox owner) must be the user of the request's session.
#include <string>

#include "request.hpp"

namespace brisel {

// Answers `name` when it is the session's user, or when the request carries no session
// (only let in with --open-protocol); otherwise refuses with 403.
const std::string& require_self(const Request& req, const std::string& name);

}  // namespace brisel
