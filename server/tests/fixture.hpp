#pragma once
// Shared test set-up: a running server and helpers for users, friendships and rooms.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "http_client.hpp"
#include "server_process.hpp"
#include "session_book.hpp"

namespace brisel::test {

inline std::string room_id(const std::string& a, const std::string& b) {
    return a < b ? "dm-" + a + "-" + b : "dm-" + b + "-" + a;
}

class ServerTest : public ::testing::Test {
protected:
    // Extra flags for the server of this test suite.
    virtual std::vector<std::string> server_args() { return {}; }
    void SetUp() override { server = std::make_unique<ServerProcess>(server_args()); }
    void TearDown() override {
        if (HasFailure() && server) std::cerr << "server log:\n" << server->log();
    }

    std::string url(const std::string& path) const { return server->base() + path; }
    HttpResult post(const std::string& path, const json& body) { return post_json(url(path), body); }
    HttpResult fetch(const std::string& path) { return get(url(path)); }

    void create_user(const std::string& name, const std::string& password = "secret") {
        auto r = post("/friends/register",
                      {{"name", name}, {"display", name}, {"password", password}, {"role", "user"}, {"mode", "create"}});
        ASSERT_EQ(r.json_body().value("ok", false), true) << r.body;
    }
    // The session header of a user made by create_user, for requests sent outside post/fetch
    // (raw bytes, hand-written bodies); empty while the server hands out no sessions.
    static Headers session_headers(const std::string& name) {
        auto session = brisel::test::session_of(name);
        return session ? Headers{"X-Brisel-Session: " + *session} : Headers{};
    }
    // Two new users who are friends; answers their room id.
    std::string friends(const std::string& a, const std::string& b) {
        create_user(a);
        create_user(b);
        auto r1 = post("/friends/request", {{"from", a}, {"to", b}});
        EXPECT_EQ(r1.json_body().value("ok", false), true) << r1.body;
        auto r2 = post("/friends/respond", {{"from", a}, {"to", b}, {"accept", true}});
        EXPECT_EQ(r2.json_body().value("ok", false), true) << r2.body;
        return room_id(a, b);
    }

    std::unique_ptr<ServerProcess> server;
};

// The session header of a registered user, as one raw header line.
inline std::string session_line(const std::string& user) {
    return "X-Brisel-Session: " + session_of(user).value_or("") + "\r\n";
}

inline Headers session_header(const std::string& user) {
    return {"X-Brisel-Session: " + session_of(user).value_or("")};
}

// The error text of a refusal, checking that it is a JSON {"ok":false,"error":...}.
inline std::string refusal(const HttpResult& r) {
    auto j = r.json_body();
    if (!j.is_object() || j.value("ok", true) != false || !j.contains("error")) return "<not a JSON refusal: " + r.body + ">";
    return j["error"].get<std::string>();
}

}  // namespace brisel::test
