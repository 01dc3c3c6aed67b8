// File shares: streamed uploads, safe names, serving with ranges, deletion rules, grants.
#include <filesystem>
#include <set>
#include <thread>

#include "fixture.hpp"

namespace brisel::test {
namespace {

class FilesTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        room = friends("alice", "bob");
    }
    HttpResult upload(const std::string& name, const std::string& bytes, const std::string& from = "alice") {
        std::string path = write_temp_file(scratch.path(), "upload.bin", bytes);
        return post_file(url("/files/" + room + "?name=" + name + "&from=" + from), path);
    }
    std::string room;
    TempDir scratch;
};

TEST_F(FilesTest, UploadAnswersTheRecordAndTheFileIsServedByItsUrl) {
    auto r = upload("my%20notes.txt", "hello world");
    auto j = r.json_body();
    ASSERT_EQ(j["ok"], true) << r.body;
    EXPECT_EQ(j["file"], json({{"name", "my notes.txt"},
                               {"size", 11},
                               {"url", "/files/" + room + "/my%20notes.txt"},
                               {"owner", "alice"}}));
    auto got = fetch(j["file"]["url"].get<std::string>());
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "hello world");
    EXPECT_EQ(got.header("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(got.header("content-length"), "11");
    EXPECT_EQ(got.header("accept-ranges"), "bytes");
    EXPECT_EQ(got.header("content-disposition"), "");
    auto dl = fetch(j["file"]["url"].get<std::string>() + "?dl=1");
    EXPECT_EQ(dl.header("content-disposition"),
              "attachment; filename=\"my notes.txt\"; filename*=UTF-8''my%20notes.txt");

    auto state = fetch("/files/" + room).json_body();
    ASSERT_EQ(state["files"].size(), 1u);
    EXPECT_EQ(state["files"][0], j["file"]);
    EXPECT_EQ(state["grants"], json::object());
    EXPECT_EQ(state["together"], false);
    EXPECT_EQ(state["together_grants"], json::object());
    EXPECT_EQ(state["call_leader"], "");
    EXPECT_EQ(fetch("/files/" + room + "/nothing.txt").status, 404);
}

TEST_F(FilesTest, TypesComeFromTheExtension) {
    struct Case {
        std::string name, type;
    } cases[] = {{"a.png", "image/png"}, {"b.MP4", "video/mp4"}, {"c.wav", "audio/wav"},
                 {"d.zip", "application/zip"}, {"e.unknownext", "application/octet-stream"}, {"f", "application/octet-stream"}};
    for (const auto& c : cases) {
        auto r = upload(c.name, "x").json_body();
        EXPECT_EQ(fetch(r["file"]["url"].get<std::string>()).header("content-type"), c.type) << c.name;
    }
}

TEST_F(FilesTest, ActiveTypesAreDownloadsAndNoFileAnswerRunsScript) {
    // Anything a browser could run as markup or script is a download; pictures, audio, video,
    // plain text and PDF stay viewable inline. Every file answer forbids sniffing and script.
    struct Case {
        std::string name, type;
        bool download;
    } cases[] = {
        {"page.html", "text/html; charset=utf-8", true},
        {"old.HTM", "text/html; charset=utf-8", true},
        {"logo.svg", "image/svg+xml", true},
        {"feed.xml", "application/xml", true},
        {"tool.js", "text/javascript; charset=utf-8", true},
        {"style.css", "text/css; charset=utf-8", true},
        {"data.json", "application/json", true},
        {"noext", "application/octet-stream", true},
        {"shot.png", "image/png", false},
        {"photo.JPG", "image/jpeg", false},
        {"song.mp3", "audio/mpeg", false},
        {"clip.mp4", "video/mp4", false},
        {"notes.txt", "text/plain; charset=utf-8", false},
        {"manual.pdf", "application/pdf", false},
    };
    for (const auto& c : cases) {
        auto up = upload(c.name, "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>").json_body();
        ASSERT_EQ(up["ok"], true) << c.name;
        const std::string address = up["file"]["url"].get<std::string>();
        for (std::string query : {"", "?dl=1"}) {
            auto got = fetch(address + query);
            EXPECT_EQ(got.status, 200) << c.name << query;
            EXPECT_EQ(got.header("content-type"), c.type) << c.name;
            const bool download = c.download || !query.empty();
            EXPECT_EQ(got.header("content-disposition").rfind("attachment; filename=\"" + c.name + "\"", 0) == 0, download)
                << c.name << query << ": " << got.header("content-disposition");
            EXPECT_EQ(got.header("x-content-type-options"), "nosniff") << c.name;
            EXPECT_EQ(got.header("content-security-policy"), "default-src 'none'; sandbox") << c.name;
        }
    }
    // Byte ranges (seeking in players) carry the same headers.
    auto up = upload("clip.webm", "0123456789").json_body();
    auto part = get(url(up["file"]["url"].get<std::string>()), {"Range: bytes=2-4"});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, "234");
    EXPECT_EQ(part.header("content-disposition"), "");
    EXPECT_EQ(part.header("x-content-type-options"), "nosniff");
    EXPECT_EQ(part.header("content-security-policy"), "default-src 'none'; sandbox");
}

TEST_F(FilesTest, ATakenNameGetsANumberAndNothingIsOverwritten) {
    EXPECT_EQ(upload("build.zip", "one").json_body()["file"]["name"], "build.zip");
    EXPECT_EQ(upload("build.zip", "two", "bob").json_body()["file"]["name"], "build (2).zip");
    EXPECT_EQ(upload("build.zip", "three").json_body()["file"]["name"], "build (3).zip");
    EXPECT_EQ(fetch("/files/" + room + "/build.zip").body, "one");
    EXPECT_EQ(fetch("/files/" + room + "/build%20%282%29.zip").body, "two");
    auto files = fetch("/files/" + room).json_body()["files"];
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[1]["owner"], "bob");
}

TEST_F(FilesTest, ConcurrentUploadsOfOneNameAllKeepTheirBytes) {
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) paths.push_back(write_temp_file(scratch.path(), "c" + std::to_string(i), "copy" + std::to_string(i)));
    std::vector<HttpResult> results(4);
    std::vector<std::thread> uploads;
    for (int i = 0; i < 4; ++i)
        uploads.emplace_back([&, i] { results[i] = post_file(url("/files/" + room + "?name=same.txt&from=alice"), paths[i]); });
    for (auto& t : uploads) t.join();
    std::set<std::string> names;
    for (int i = 0; i < 4; ++i) {
        auto f = results[i].json_body()["file"];
        names.insert(f["name"].get<std::string>());
        EXPECT_EQ(fetch(f["url"].get<std::string>()).body, "copy" + std::to_string(i));
    }
    EXPECT_EQ(names, (std::set<std::string>{"same.txt", "same (2).txt", "same (3).txt", "same (4).txt"}));
}

TEST_F(FilesTest, PathTricksInNamesAreRefusedAndNothingIsStored) {
    for (const std::string name : {"..%2F..%2Fetc%2Fpasswd", "%2Fetc%2Fpasswd", "a%00b.txt", "..", "a%5Cb.txt", "%20%20"}) {
        auto r = upload(name, "evil");
        EXPECT_EQ(r.status, 400) << name;
        EXPECT_EQ(refusal(r), "Invalid file name.") << name;
    }
    EXPECT_EQ(fetch("/files/" + room).json_body()["files"].size(), 0u);
    EXPECT_EQ(fetch("/files/" + room + "/..%2F..%2Fbrisel.db").status, 404);
    EXPECT_EQ(fetch("/files/" + room + "/%2E%2E").status, 404);
    EXPECT_EQ(fetch("/files/dm-alice-bob/../../brisel.db").status, 404);
    // No leftovers in the temp area either.
    EXPECT_TRUE(std::filesystem::is_empty(server->data_dir() + "/tmp"));
}

TEST_F(FilesTest, UploadsNeedAMemberAsSender) {
    create_user("carl");
    EXPECT_EQ(refusal(upload("a.txt", "x", "carl")), "You are not part of this conversation.");
    std::string path = write_temp_file(scratch.path(), "x.bin", "x");
    EXPECT_EQ(refusal(post_file(url("/files/" + room + "?name=a.txt&from=carl"), path, session_header("alice"))),
              "That user is not part of this conversation.");
    EXPECT_EQ(refusal(post_file(url("/files/" + room + "?name=a.txt"), path)), "Missing from.");
    EXPECT_EQ(refusal(post_file(url("/files/" + room + "?from=alice"), path)), "Missing name.");
    EXPECT_EQ(refusal(post_file(url("/files/dm-alice-carl?name=a.txt&from=alice"), path)),
              "Only friends can use this conversation.");
}

TEST_F(FilesTest, ByteRangesServeSlicesForSeeking) {
    std::string bytes;
    for (int i = 0; i < 1000; ++i) bytes += static_cast<char>('a' + i % 26);
    upload("clip.mp4", bytes);
    std::string u = url("/files/" + room + "/clip.mp4");
    auto part = get(u, {"Range: bytes=10-19"});
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, bytes.substr(10, 10));
    EXPECT_EQ(part.header("content-range"), "bytes 10-19/1000");
    EXPECT_EQ(part.header("content-length"), "10");
    auto tail = get(u, {"Range: bytes=-5"});
    EXPECT_EQ(tail.body, bytes.substr(995));
    auto open = get(u, {"Range: bytes=990-"});
    EXPECT_EQ(open.body, bytes.substr(990));
    auto bad = get(u, {"Range: bytes=1000-"});
    EXPECT_EQ(bad.status, 416);
    EXPECT_EQ(bad.header("content-range"), "bytes */1000");
    auto multi = get(u, {"Range: bytes=0-1,5-6"});
    EXPECT_EQ(multi.status, 200);
    EXPECT_EQ(multi.body, bytes);
}

TEST_F(FilesTest, BigUploadsStreamThroughExpectContinue) {
    std::string bytes(6 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = static_cast<char>(i / 4096);
    auto start = std::chrono::steady_clock::now();
    auto r = upload("big.bin", bytes);
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(r.json_body()["ok"], true) << r.body;
    EXPECT_EQ(r.json_body()["file"]["size"], bytes.size());
    EXPECT_LT(took, std::chrono::milliseconds(900));  // an unanswered 100-continue costs ~1 s
    EXPECT_EQ(fetch("/files/" + room + "/big.bin").body, bytes);
}

TEST_F(FilesTest, AnUploadSentWithItsHeadAndANextRequestKeepsEachToItsOwn) {
    // Head, body and a second request in one write: the stored file must hold exactly the
    // body, and the request after it must still be read and answered on the same connection.
    // The small body arrives in the same read as the head and the next request; the big one
    // mostly after it.
    for (std::size_t size : {std::size_t(10), std::size_t(3 * 1024 * 1024 + 17)}) {
        SCOPED_TRACE(size);
        std::string name = "packed" + std::to_string(size) + ".bin";
        std::string body(size, '\0');
        for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 23);
        std::string head = "POST /files/" + room + "?name=" + name + "&from=alice HTTP/1.1\r\nHost: x\r\n" + session_line("alice") + "Content-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n";
        std::string next = "GET /files/" + room + " HTTP/1.1\r\nHost: x\r\n" + session_line("alice") + "\r\n";
        RawConnection c(server->port());
        ASSERT_TRUE(c.send(head + body + next));
        std::string first = c.read_response(5000);
        ASSERT_NE(first.find("\"size\":" + std::to_string(body.size())), std::string::npos) << first.substr(0, 300);
        std::string second = c.read_response(5000);
        EXPECT_NE(second.find("HTTP/1.1 200"), std::string::npos) << second.substr(0, 300);
        EXPECT_NE(second.find(name), std::string::npos) << second.substr(0, 300);
        EXPECT_EQ(fetch("/files/" + room + "/" + name).body, body);
    }
}

TEST_F(FilesTest, DeleteYourOwnOrTheFriendsWhenTheyAllowIt) {
    upload("mine.txt", "a");
    upload("theirs.txt", "b", "bob");
    auto refused = post("/files/" + room + "/delete", {{"file", "theirs.txt"}, {"name", "theirs.txt"}, {"requester", "alice"}});
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refusal(refused), "Only @bob can remove this file.");
    EXPECT_EQ(refusal(post("/files/" + room + "/delete", {{"file", "none.txt"}, {"requester", "alice"}})), "File not found.");

    auto grant = post("/files/" + room + "/grant", {{"name", "bob"}, {"allow", true}, {"feature", "file_share_grants"}});
    EXPECT_EQ(grant.json_body()["grants"], json({{"bob", true}}));
    EXPECT_EQ(post("/files/" + room + "/delete", {{"file", "theirs.txt"}, {"requester", "alice"}}).json_body()["ok"], true);
    EXPECT_EQ(post("/files/" + room + "/delete", {{"file", "mine.txt"}, {"requester", "alice"}}).json_body()["ok"], true);
    EXPECT_EQ(fetch("/files/" + room).json_body()["files"].size(), 0u);
    EXPECT_EQ(fetch("/files/" + room + "/mine.txt").status, 404);
    EXPECT_FALSE(std::filesystem::exists(server->data_dir() + "/files/" + room + "/mine.txt"));
}

TEST_F(FilesTest, ClearRemovesOnlyYourOwnFiles) {
    upload("a1.txt", "a");
    upload("a2.txt", "a");
    upload("b1.txt", "b", "bob");
    auto r = post("/files/" + room + "/clear", {{"requester", "alice"}}).json_body();
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["deleted"], 2);
    auto files = fetch("/files/" + room).json_body()["files"];
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]["name"], "b1.txt");
    EXPECT_EQ(refusal(post_json(url("/files/" + room + "/clear"), {{"requester", "zed"}}, session_header("alice"))),
              "That user is not part of this conversation.");
}

TEST_F(FilesTest, TogetherNeedsBothAgreementsAndTheLeaderFollowsOnAndOff) {
    auto base = "/files/" + room;
    post(base + "/grant", {{"name", "alice"}, {"allow", true}, {"feature", "together_grants"}});
    auto s1 = fetch(base).json_body();
    EXPECT_EQ(s1["together"], false);
    EXPECT_EQ(s1["together_grants"], json({{"alice", true}}));
    auto g = post(base + "/grant", {{"name", "bob"}, {"allow", true}, {"feature", "together_grants"}}).json_body();
    EXPECT_EQ(g["grants"], json({{"alice", true}, {"bob", true}}));
    EXPECT_EQ(fetch(base).json_body()["together"], true);
    post(base + "/grant", {{"name", "bob"}, {"allow", false}, {"feature", "together_grants"}});
    EXPECT_EQ(fetch(base).json_body()["together"], false);
    EXPECT_EQ(fetch(base).json_body()["grants"], json::object());
    EXPECT_EQ(refusal(post(base + "/grant", {{"name", "bob"}, {"allow", true}, {"feature", "everything"}})),
              "Unknown feature: use file_share_grants or together_grants.");

    post(base + "/leader", {{"name", "alice"}, {"on", true}});
    EXPECT_EQ(fetch(base).json_body()["call_leader"], "alice");
    post(base + "/leader", {{"name", "bob"}, {"on", false}});  // not bob's to clear
    EXPECT_EQ(fetch(base).json_body()["call_leader"], "alice");
    post(base + "/leader", {{"name", "bob"}, {"on", true}});
    EXPECT_EQ(fetch(base).json_body()["call_leader"], "bob");
    post(base + "/leader", {{"name", "bob"}, {"on", false}});
    EXPECT_EQ(fetch(base).json_body()["call_leader"], "");
}

class SmallUploadTest : public FilesTest {
protected:
    std::vector<std::string> server_args() override { return {"--max-upload", "64K"}; }
};

TEST_F(SmallUploadTest, OversizeUploadsAre413AndLeaveNothing) {
    auto r = upload("big.bin", std::string(100 * 1024, 'x'));
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(refusal(r), "Upload too large.");
    // Without a length up front (chunked) the bound holds while streaming.
    auto chunked = http("POST", url("/files/" + room + "?name=c.bin&from=alice"), std::string(100 * 1024, 'y'),
                        {"Transfer-Encoding: chunked"});
    EXPECT_EQ(chunked.status, 413) << chunked.body;
    EXPECT_EQ(fetch("/files/" + room).json_body()["files"].size(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(server->data_dir() + "/tmp"));
    EXPECT_EQ(upload("small.bin", std::string(1000, 'x')).json_body()["ok"], true);
}

}  // namespace
}  // namespace brisel::test
