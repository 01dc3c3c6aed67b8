// Accounts: create, sign in, name rules; passwords never echoed or logged.
#include "fixture.hpp"

namespace brisel::test {
namespace {

json reg(const std::string& name, const std::string& password, const std::string& mode) {
    return {{"name", name}, {"display", name}, {"password", password}, {"role", "user"}, {"mode", mode}};
}

TEST_F(ServerTest, CreateThenSignInChecksThePassword) {
    auto created = post("/friends/register", reg("alice", "open sesame", "create"));
    EXPECT_EQ(created.status, 200);
    EXPECT_EQ(created.json_body().value("ok", false), true);

    auto again = post("/friends/register", reg("alice", "other", "create"));
    EXPECT_EQ(refusal(again), "That username is taken.");

    EXPECT_EQ(post("/friends/register", reg("alice", "open sesame", "signin")).json_body().value("ok", false), true);
    auto wrong = post("/friends/register", reg("alice", "open sesamE", "signin"));
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(refusal(wrong), "Wrong username or password.");
    // An unknown user gets the very same answer.
    EXPECT_EQ(refusal(post("/friends/register", reg("nobody", "open sesame", "signin"))), "Wrong username or password.");
    // Passwords are taken as typed: blanks count.
    create_user("bob", "    ");
    EXPECT_EQ(post("/friends/register", reg("bob", "    ", "signin")).json_body().value("ok", false), true);
    EXPECT_EQ(refusal(post("/friends/register", reg("bob", "   ", "signin"))), "Password must be at least 4 characters.");
}

TEST_F(ServerTest, NamesAreNormalisedAndInvalidNamesRefused) {
    EXPECT_EQ(post("/friends/register", reg("  Carol ", "pass", "create")).json_body().value("name", ""), "carol");
    EXPECT_EQ(refusal(post("/friends/register", reg("carol", "pass", "create"))), "That username is taken.");
    for (const std::string& bad : std::vector<std::string>{"a", "abc1", std::string(33, 'a'), "al ice", "", "émile"})
        EXPECT_EQ(refusal(post("/friends/register", reg(bad, "pass", "create"))),
                  "Use only letters a-z, 2-32 characters.")
            << bad;
    EXPECT_NE(refusal(post("/friends/register", reg("dave", "pass", "steal"))).find("Unknown mode"), std::string::npos);
}

TEST_F(ServerTest, PasswordsAreNeverEchoedLoggedOrStoredInClear) {
    const std::string secret = "Correct-Horse-Battery-Staple";
    auto created = post("/friends/register", reg("erin", secret, "create"));
    auto signin = post("/friends/register", reg("erin", secret, "signin"));
    auto wrong = post("/friends/register", reg("erin", secret + "x", "signin"));
    for (const auto* r : {&created, &signin, &wrong}) EXPECT_EQ(r->body.find(secret), std::string::npos) << r->body;
    EXPECT_EQ(server->log().find(secret), std::string::npos);
    server->terminate();
    std::string db = read_file(server->data_dir() + "/brisel.db") + read_file(server->data_dir() + "/brisel.db-wal");
    EXPECT_EQ(db.find(secret), std::string::npos);
    EXPECT_NE(db.find("$argon2id$"), std::string::npos);
}

}  // namespace
}  // namespace brisel::test
