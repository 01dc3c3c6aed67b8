// Game publishing: streamed packages, manifests, the list, package bytes.
#include <sodium.h>

#include <filesystem>
#include <fstream>

#include "fixture.hpp"

namespace brisel::test {
namespace {

std::string sha256_hex(const std::string& bytes) {
    unsigned char d[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : d) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

class GamesTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        create_user("studio");  // publishing and reading games takes a signed-in user
    }
    HttpResult publish(const std::string& query, const std::string& bytes) {
        std::string path = write_temp_file(scratch.path(), "pkg.zip", bytes);
        return post_file(url("/games/publish?" + query), path);
    }
    TempDir scratch;
};

TEST_F(GamesTest, PublishingAssemblesAManifestWithServerDigests) {
    std::string win = "PK\x03\x04 windows build", lin = "PK\x03\x04 linux build!";
    auto r = publish("name=Space%20Race%21&game_id=space-race&platform=windows-x86_64&launch=bin%2FSpace.exe&version=1700000000", win);
    ASSERT_EQ(r.json_body()["ok"], true) << r.body;
    publish("name=Space%20Race%21&game_id=space-race&platform=linux-x86_64&launch=space.x86_64&version=1700000000", lin);

    auto m = fetch("/games/manifest/space-race.json").json_body();
    std::vector<std::string> keys;
    for (auto& [k, v] : m.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"game_id", "game", "version", "packages"}));
    EXPECT_EQ(m["game_id"], "space-race");
    EXPECT_EQ(m["game"], "Space Race!");
    EXPECT_EQ(m["version"], "1700000000");
    auto w = m["packages"]["windows-x86_64"];
    EXPECT_EQ(w["launch"], "bin/Space.exe");
    EXPECT_EQ(w["size"], win.size());
    EXPECT_EQ(w["sha256"], sha256_hex(win));
    EXPECT_EQ(fetch(w["url"].get<std::string>()).body, win);
    EXPECT_EQ(fetch(m["packages"]["linux-x86_64"]["url"].get<std::string>()).body, lin);
    EXPECT_EQ(m["packages"]["linux-x86_64"]["sha256"], sha256_hex(lin));

    auto list = fetch("/games/list").json_body()["games"];
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], m);
}

TEST_F(GamesTest, PackagesAreServedAsDownloadsThatRunNoScript) {
    // A package is whatever bytes the publisher sent: never shown inline, sniffed or run.
    publish("name=Page&game_id=page&platform=windows-x86_64&launch=a.exe&version=1", "<html><script>alert(1)</script>");
    auto m = fetch("/games/manifest/page.json").json_body();
    auto got = fetch(m["packages"]["windows-x86_64"]["url"].get<std::string>());
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "<html><script>alert(1)</script>");
    EXPECT_EQ(got.header("content-type"), "application/zip");
    EXPECT_EQ(got.header("content-disposition"),
              "attachment; filename=\"page-windows-x86_64.zip\"; filename*=UTF-8''page-windows-x86_64.zip");
    EXPECT_EQ(got.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(got.header("content-security-policy"), "default-src 'none'; sandbox");
}

TEST_F(GamesTest, TheNewestVersionWinsAndNetworkComesFromTheSettingsFile) {
    publish("name=Old&game_id=kart&platform=windows-x86_64&launch=kart.exe&version=1700000000", "old");
    publish("name=Kart&game_id=kart&platform=windows-x86_64&launch=kart2.exe&version=1800000000", "new");
    publish("name=Old&game_id=kart&platform=windows-x86_64&launch=kart.exe&version=999", "older");
    auto m = fetch("/games/manifest/kart.json").json_body();
    EXPECT_EQ(m["version"], "1800000000");
    EXPECT_EQ(m["game"], "Kart");
    EXPECT_EQ(m["packages"]["windows-x86_64"]["launch"], "kart2.exe");
    EXPECT_EQ(fetch(m["packages"]["windows-x86_64"]["url"].get<std::string>()).body, "new");
    EXPECT_FALSE(m.contains("network"));

    std::ofstream(server->data_dir() + "/games/kart/network.json")
        << R"({"host_ip":"100.64.0.9","launch_args":["--solo"],"host_args":["--host","{game_id}"],"join_args":["--join","{host}:7777",5],"extra":1})";
    auto n = fetch("/games/manifest/kart.json").json_body()["network"];
    EXPECT_EQ(n, json::parse(R"({"host_ip":"100.64.0.9","launch_args":["--solo"],"host_args":["--host","{game_id}"],"join_args":["--join","{host}:7777"]})"));
}

TEST_F(GamesTest, BadPublicationsAreRefusedAndUnknownGamesAre404) {
    struct Case {
        std::string query, error;
    } cases[] = {
        {"name=X&game_id=..&platform=windows-x86_64&launch=a.exe&version=1", "Invalid game_id."},
        {"name=X&game_id=a%2Fb&platform=windows-x86_64&launch=a.exe&version=1", "Invalid game_id."},
        {"name=X&game_id=x&platform=win%2F..&launch=a.exe&version=1", "Invalid platform."},
        {"name=X&game_id=x&platform=windows-x86_64&launch=..%2Fa.exe&version=1", "Invalid launch path."},
        {"name=X&game_id=x&platform=windows-x86_64&launch=%2Fabs.exe&version=1", "Invalid launch path."},
        {"name=X&game_id=x&platform=windows-x86_64&launch=a.exe&version=..", "Invalid version."},
        {"name=X&game_id=x&platform=windows-x86_64&launch=a.exe", "Invalid version."},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(publish(c.query, "zip")), c.error) << c.query;
    EXPECT_EQ(refusal(publish("name=X&game_id=x&platform=windows-x86_64&launch=a.exe&version=1", "")), "Missing package.");
    EXPECT_EQ(fetch("/games/list").json_body()["games"], json::array());
    auto missing = fetch("/games/manifest/nothing.json");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(refusal(missing), "Game not found.");
    EXPECT_EQ(fetch("/games/package/nothing/windows-x86_64/1.zip").status, 404);
    EXPECT_EQ(fetch("/games/manifest/..%2F..%2Fbrisel.db.json").status, 404);
    EXPECT_TRUE(std::filesystem::is_empty(server->data_dir() + "/tmp"));
}

}  // namespace
}  // namespace brisel::test
