// The web content at "/" and the release history.
#include <filesystem>
#include <fstream>

#include "fixture.hpp"

namespace brisel::test {
namespace {

class WebTest : public ServerTest {
protected:
    std::vector<std::string> server_args() override {
        web = root.path() + "/web";
        std::filesystem::create_directories(web + "/assets");
        std::ofstream(web + "/index.html") << "<!doctype html><title>Brisel</title>";
        std::ofstream(web + "/assets/app.js") << "console.log(1)";
        std::ofstream(web + "/assets/style.css") << "body{}";
        std::ofstream(root.path() + "/secret.txt") << "secret";
        std::ofstream(history.path() + "/history.json")
            << R"({"history":[{"version":"2.8.9","date":"2026-11-02","notes":["Faster uploads"]},{"version":"2.8.8","notes":[]}]})";
        return {"--web", web, "--history", history.path() + "/history.json", "--invite", "tok"};
    }
    TempDir root, history;
    std::string web;
};

TEST_F(WebTest, ServesTheBuiltContentWithTypesAndAnIndexFallback) {
    auto index = fetch("/");
    EXPECT_EQ(index.status, 200);
    EXPECT_EQ(index.body, "<!doctype html><title>Brisel</title>");
    EXPECT_EQ(index.header("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(fetch("/assets/app.js").header("content-type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(fetch("/assets/style.css").header("content-type"), "text/css; charset=utf-8");
    EXPECT_EQ(fetch("/settings/general").body, index.body);  // the app's own route
    EXPECT_EQ(fetch("/assets/missing.js").status, 404);
    EXPECT_EQ(fetch("/..%2Fsecret.txt").status, 404);
    EXPECT_EQ(fetch("/assets/..%2F..%2Fsecret.txt").status, 404);
    EXPECT_EQ(fetch("/%2e%2e/secret.txt").status, 404);
    EXPECT_EQ(http("POST", url("/"), "x").status, 405);
}

TEST_F(WebTest, HistoryComesFromTheFileAndNeedsTheInvite) {
    EXPECT_EQ(fetch("/update/history").status, 403);
    auto h = get(url("/update/history?invite=tok")).json_body();
    ASSERT_EQ(h["history"].size(), 2u);
    EXPECT_EQ(h["history"][0]["version"], "2.8.9");
    EXPECT_EQ(h["history"][0]["notes"], json({"Faster uploads"}));
    // Edits show without a restart; a broken file gives an empty list.
    std::ofstream(history.path() + "/history.json") << "[{\"version\":\"3.0.0\",\"notes\":[\"New\"]}]";
    EXPECT_EQ(get(url("/update/history?invite=tok")).json_body()["history"][0]["version"], "3.0.0");
    std::ofstream(history.path() + "/history.json") << "{broken";
    EXPECT_EQ(get(url("/update/history?invite=tok")).json_body()["history"], json::array());
}

TEST_F(ServerTest, WithoutHistoryOrWebTheAnswersAreEmpty) {
    EXPECT_EQ(fetch("/update/history").body, R"({"history":[]})");
    EXPECT_EQ(fetch("/").status, 404);
    EXPECT_EQ(refusal(fetch("/")), "Not found.");
}

}  // namespace
}  // namespace brisel::test
