#include "session_book.hpp"

#include <map>
#include <mutex>
#include <vector>

namespace brisel::test {
namespace {

using json = nlohmann::ordered_json;

std::mutex book_mutex;
std::map<std::string, std::string>& book() {
    static std::map<std::string, std::string> b;
    return b;
}
std::string last_user;

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

std::string lower_trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::optional<std::string> query_value(const std::string& query, const std::string& key) {
    for (const auto& pair : split(query, '&')) {
        auto eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == key) return lower_trimmed(pair.substr(eq + 1));
    }
    return std::nullopt;
}

std::optional<std::string> body_text(const json& body, const char* key) {
    if (!body.is_object()) return std::nullopt;
    auto it = body.find(key);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return lower_trimmed(it->get<std::string>());
}

// "dm-alice-bob" -> "alice".
std::optional<std::string> first_member(const std::string& room) {
    auto parts = split(room, '-');
    if (parts.size() != 3 || parts[0] != "dm") return std::nullopt;
    return parts[1];
}

}  // namespace

void remember_session(const std::string& user, const std::string& token) {
    std::lock_guard lock(book_mutex);
    book()[user] = token;
    last_user = user;
}

void forget_sessions() {
    std::lock_guard lock(book_mutex);
    book().clear();
    last_user.clear();
}

std::optional<std::string> session_of(const std::string& user) {
    std::lock_guard lock(book_mutex);
    auto it = book().find(user);
    if (it == book().end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> any_session() {
    std::lock_guard lock(book_mutex);
    auto it = book().find(last_user);
    if (it == book().end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> acting_user(const std::string& method, const std::string& target, const std::string& raw) {
    auto q = target.find('?');
    std::string path = target.substr(0, q), query = q == std::string::npos ? "" : target.substr(q + 1);
    auto s = split(path, '/');
    if (!s.empty() && s.front().empty()) s.erase(s.begin());
    if (s.empty()) return std::nullopt;
    json body = json::parse(raw, nullptr, false);
    const std::string& top = s[0];
    if (top == "friends" && s.size() >= 2) {
        if (s[1] == "list" || s[1] == "requests") return s.size() == 3 ? std::optional(lower_trimmed(s[2])) : std::nullopt;
        if (s[1] == "heartbeat") return body_text(body, "name");
        if (s[1] == "request") return body_text(body, "from");
        if (s[1] == "respond") return body_text(body, "to");
        return std::nullopt;
    }
    if (top == "chat" || top == "files" || top == "signal" || top == "control" || top == "screen" ||
        top == "controlws") {
        // File deletes name the file in `name`: the requester comes first.
        for (const char* key : {"from", "requester", "name"})
            if (auto v = body_text(body, key)) return v;
        if (auto v = query_value(query, "from")) return v;
        // In an upload's query `name` is the file's; presence and sockets name the user.
        if (top == "chat" || top == "controlws")
            if (auto v = query_value(query, "name")) return v;
        // Mailbox reads and picture posts name their owner in the path.
        bool owner_in_path = (method == "GET" && (top == "signal" || top == "control")) ||
                             (method == "POST" && top == "screen");
        if (owner_in_path && s.size() == 3) return lower_trimmed(s[2]);
        if (s.size() >= 2) return first_member(s[1]);
    }
    return std::nullopt;
}

std::optional<std::string> session_for(const std::string& method, const std::string& target, const std::string& body) {
    if (auto user = acting_user(method, target, body))
        if (auto token = session_of(*user)) return token;
    if (target.rfind("/games/", 0) == 0) return any_session();
    // A name without an account acts: sign in as one of the room's users, so the answer is
    // about that name rather than about a missing session.
    auto s = split(target.substr(0, target.find('?')), '/');
    if (s.size() >= 3 && s[1] != "friends")
        if (auto member = first_member(s[2]))
            if (auto token = session_of(*member)) return token;
    return std::nullopt;
}

void note_register_answer(const std::string& target, const std::string& answer) {
    if (target.rfind("/friends/register", 0) != 0) return;
    json a = json::parse(answer, nullptr, false);
    if (!a.is_object() || !a.contains("session") || !a["session"].is_string() || !a.contains("name")) return;
    remember_session(a["name"].get<std::string>(), a["session"].get<std::string>());
}

}  // namespace brisel::test
