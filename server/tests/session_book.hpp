#pragma once
// The test client signs in like a real client: it keeps the session of every user registered
// through it and sends, on each request that does not set "X-Brisel-Session" itself, the
// session of the user acting in that request. Which user acts is read from the request the
// way a client knows it: the sender or owner member of the body, the user's own path name,
// or for reads of a room one of its two users.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace brisel::test {

// Written as a header line, it makes the client send no session at all.
inline const char* const kNoSession = "X-Brisel-Session:";

void remember_session(const std::string& user, const std::string& token);
void forget_sessions();
std::optional<std::string> session_of(const std::string& user);
// Any remembered session, for requests no user acts in (games).
std::optional<std::string> any_session();

// The user acting in a request to `target` (path and query) with `body`, or nothing.
std::optional<std::string> acting_user(const std::string& method, const std::string& target, const std::string& body);
// The session to send with a request, or nothing.
std::optional<std::string> session_for(const std::string& method, const std::string& target, const std::string& body);

// Keeps the session of a register answer.
void note_register_answer(const std::string& target, const std::string& answer);

}  // namespace brisel::test
