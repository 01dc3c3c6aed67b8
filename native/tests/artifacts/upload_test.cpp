// Uploading paths into a room's file share: against the real brisel-server (two friends, ann
// and bob), and a loopback fixture for answers and failures a real server never gives.
#include "native/artifacts/upload.hpp"
#include "native/tests/artifacts/archive_tools.hpp"
#include "native/tests/games/brisel_server.hpp"
#include "native/tests/net/test_http_server.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace fs = std::filesystem;

namespace brisel::artifacts {
namespace {

using games::testing::BriselServer;
using net::testing::RecordedRequest;
using net::testing::Reply;
using net::testing::TestHttpServer;
using testing::CommandRun;
using testing::TempTree;

const std::chrono::system_clock::time_point kUploadTime{std::chrono::milliseconds(1765000000123)};

// What a summary says, as one comparable text per file.
std::vector<std::string> fileLines(const UploadSummary& s) {
  std::vector<std::string> out;
  for (const UploadedArtifact& f : s.files)
    out.push_back(f.name + " " + std::to_string(f.size) + " " + f.url + " " + f.owner);
  return out;
}

// A JSON body posted to the server as `session`'s user.
nlohmann::json postJson(const std::string& url, const nlohmann::json& body, const std::string& session,
                        const fs::path& scratch) {
  fs::path file = scratch / "body.json";
  std::ofstream(file) << body.dump();
  net::HttpRequest request{url, {{"Content-Type", "application/json"}, {"X-Brisel-Session", session}}, {}};
  return nlohmann::json::parse(net::HttpClient().postFile(request, file).body, nullptr, false);
}

// One server for the whole file: ann and bob are friends, so "dm-ann-bob" is their room.
class UploadToServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto binary = games::testing::serverBinary();
    if (!binary) return;
    scratch_ = new TempTree();
    server_ = new BriselServer(*binary);
    annSession_ = server_->createAccount("ann", scratch_->root());
    std::string bob = server_->createAccount("bob", scratch_->root());
    const std::string base = server_->base();
    postJson(base + "/friends/request", {{"from", "ann"}, {"to", "bob"}}, annSession_, scratch_->root());
    postJson(base + "/friends/respond", {{"from", "ann"}, {"to", "bob"}, {"accept", true}}, bob, scratch_->root());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete scratch_;
    server_ = nullptr;
    scratch_ = nullptr;
  }
  void SetUp() override {
    if (!server_) GTEST_SKIP() << "this build has no brisel-server";
    connection = std::make_unique<net::ServerConnection>(http, [] { return server_->base(); }, "");
    connection->setSession(annSession_);
  }
  UploadContext context() {
    UploadContext c{.server = *connection, .tempFolder = t.folder("tmp")};
    c.now = [] { return kUploadTime; };
    return c;
  }
  // The bytes the server hands back for a shared file.
  std::string download(const std::string& url) {
    net::HttpResult r = http.get(connection->request(server_->base() + url));
    return r.body;
  }

  static BriselServer* server_;
  static TempTree* scratch_;
  static std::string annSession_;
  net::HttpClient http;
  std::unique_ptr<net::ServerConnection> connection;
  TempTree t;
};
BriselServer* UploadToServer::server_ = nullptr;
TempTree* UploadToServer::scratch_ = nullptr;
std::string UploadToServer::annSession_;

TEST_F(UploadToServer, FileFolderAndMissingPathGiveTheSummaryInInputOrder) {
  fs::path notes = t.file("in/notes.txt", "hello from ann\n");
  t.file("in/My Build v1.2/game.txt", "play me");
  t.file("in/My Build v1.2/data/level.txt", "1");
  std::vector<std::string> paths{notes.string(), (t / "in/missing.bin").string(), (t / "in/My Build v1.2").string()};
  UploadContext c = context();
  UploadOutcome out = uploadArtifactPaths("dm-ann-bob", paths, "ann", c);
  ASSERT_TRUE(out.summary) << out.error;
  const UploadSummary& s = *out.summary;
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.count(), 2u);
  EXPECT_EQ(s.failed, (std::vector<std::string>{"Skipped " + (t / "in/missing.bin").string()}));
  ASSERT_EQ(s.files.size(), 2u);
  EXPECT_EQ(fileLines(s)[0], "notes.txt 15 /files/dm-ann-bob/notes.txt ann");
  EXPECT_EQ(s.files[1].name, "My Build v1.2.zip");
  EXPECT_EQ(s.files[1].url, "/files/dm-ann-bob/My%20Build%20v1.2.zip");
  EXPECT_EQ(s.files[1].owner, "ann");

  EXPECT_EQ(download(s.files[0].url), "hello from ann\n");
  fs::path back = t.file("back.zip", download(s.files[1].url));
  EXPECT_EQ(s.files[1].size, fs::file_size(back));
  CommandRun listed = testing::run("bsdtar -tf " + testing::quoted(back) + " | sort");
  EXPECT_EQ(listed.output, "data/\ndata/level.txt\ngame.txt\n");
  // The packed folder's temporary archive is gone once uploaded.
  EXPECT_EQ(t.names("tmp"), std::vector<std::string>{});
}

TEST_F(UploadToServer, FolderNamesGiveTheirArchiveNames) {
  struct Case {
    const char* folder;
    const char* uploaded;
  } cases[] = {
      {"Space Duel 0.3.1", "Space Duel 0.3.1.zip"},
      {"RELEASE.ZIP", "RELEASE.ZIP"},
      {"...", "artifact.zip"},
      {"build#7", "build_7.zip"},
  };
  for (const Case& c : cases) {
    t.file(std::string("names/") + c.folder + "/a.txt", "a");
    UploadContext ctx = context();
    UploadOutcome out = uploadArtifactPaths("dm-ann-bob", {(t / "names" / c.folder).string()}, "ann", ctx);
    ASSERT_TRUE(out.summary) << c.folder;
    ASSERT_EQ(out.summary->files.size(), 1u) << c.folder << ": " << (out.summary->failed.empty() ? "" : out.summary->failed[0]);
    EXPECT_EQ(out.summary->files[0].name, c.uploaded) << c.folder;
  }
}

TEST_F(UploadToServer, EmptyFolderUploadsAnArchiveWithoutEntries) {
  t.folder("Nothing Here");
  UploadContext c = context();
  UploadOutcome out = uploadArtifactPaths("dm-ann-bob", {(t / "Nothing Here").string()}, "ann", c);
  ASSERT_TRUE(out.summary);
  ASSERT_EQ(fileLines(*out.summary),
            (std::vector<std::string>{"Nothing Here.zip 22 /files/dm-ann-bob/Nothing%20Here.zip ann"}));
}

TEST_F(UploadToServer, RoomAndPathsChecksComeFirst) {
  UploadContext c = context();
  for (const char* room : {"", "   ", "\t"}) {
    UploadOutcome out = uploadArtifactPaths(room, {"/x"}, "ann", c);
    EXPECT_FALSE(out.summary);
    EXPECT_EQ(out.error, "Pick a friend before sending files.");
  }
  UploadOutcome none = uploadArtifactPaths("dm-ann-bob", {}, "ann", c);
  ASSERT_TRUE(none.summary);
  EXPECT_FALSE(none.summary->ok);
  EXPECT_EQ(none.summary->count(), 0u);
  EXPECT_EQ(none.summary->failed, (std::vector<std::string>{"No files were dropped."}));
  EXPECT_TRUE(none.summary->files.empty());
}

TEST_F(UploadToServer, RefusedUploadsAreListedAndTheOthersStillGo) {
  fs::path a = t.file("a.txt", "a");
  fs::path b = t.file("b.txt", "bb");
  t.file("dir/inner.txt", "i");
  UploadContext c = context();
  // Without an uploader the server refuses each upload; a room of strangers too.
  UploadOutcome anonymous = uploadArtifactPaths("dm-ann-bob", {a.string(), (t / "dir").string()}, "", c);
  ASSERT_TRUE(anonymous.summary);
  EXPECT_FALSE(anonymous.summary->ok);
  EXPECT_EQ(anonymous.summary->failed,
            (std::vector<std::string>{"a.txt: The server answered with HTTP status 400. Missing from.",
                                      "dir.zip: The server answered with HTTP status 400. Missing from."}));
  EXPECT_EQ(t.names("tmp"), std::vector<std::string>{});  // a failed upload leaves no archive behind

  UploadOutcome mixed = uploadArtifactPaths("dm-ann-bob", {b.string(), "/definitely/not/here", a.string()}, "ann", c);
  ASSERT_TRUE(mixed.summary);
  EXPECT_EQ(mixed.summary->failed, (std::vector<std::string>{"Skipped /definitely/not/here"}));
  EXPECT_EQ(fileLines(*mixed.summary), (std::vector<std::string>{"b.txt 2 /files/dm-ann-bob/b.txt ann",
                                                                 "a.txt 1 /files/dm-ann-bob/a.txt ann"}));
}

TEST_F(UploadToServer, ProgressStartsAtZeroAndEndsAtTheTotal) {
  const std::uint64_t size = 3u << 20;
  fs::path big = t.file("big.bin", std::string(size, 'x'));
  std::vector<UploadProgressEvent> events;
  UploadContext c = context();
  c.progress = [&](const UploadProgressEvent& e) { events.push_back(e); };
  UploadOutcome out = uploadArtifactPaths("dm-ann-bob", {big.string()}, "ann", c);
  ASSERT_TRUE(out.summary && out.summary->ok);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front().sent, 0u);
  EXPECT_EQ(events.back().sent, 3145728u);
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].path, big.string());
    EXPECT_EQ(events[i].name, "big.bin");
    EXPECT_EQ(events[i].total, 3145728u);
    if (i) {
      EXPECT_GT(events[i].sent, events[i - 1].sent);
    }
  }
  // Loopback sends 3 MiB well within a second: the start, perhaps one in between, and the end.
  EXPECT_LE(events.size(), 4u);
}

// The command as the page calls it, through brisel-cli's session: the summary and the progress
// events of a file and a packed folder, and the temporary archive gone afterwards.
TEST_F(UploadToServer, CommandAnswersTheSummaryAndEmitsProgress) {
  fs::path file = t.file("cli/cli.txt", "hello");
  t.file("cli/Level Pack/map.txt", "m");
  fs::path tmp = t.folder("cli-tmp");
  nlohmann::json args{{"room", "dm-ann-bob"}, {"paths", {file.string(), (t / "cli/Level Pack").string()}}, {"from", "ann"}};
  t.file("cli/input", "upload_artifact_paths " + args.dump() + "\n");
  CommandRun cli = testing::run("BRISEL_SERVER_URL=" + server_->base() + " BRISEL_SESSION=" + annSession_ +
                                " TMPDIR=" + testing::quoted(tmp) + " " + BRISEL_CLI_PATH + " session < " +
                                testing::quoted(t / "cli/input"));
  ASSERT_EQ(cli.exitCode, 0) << cli.output;
  std::vector<nlohmann::json> events;
  nlohmann::json answer;
  for (const std::string& line : testing::lines(cli.output)) {
    if (line.rfind("[server] ", 0) == 0) continue;  // the base choice, on the error stream
    nlohmann::json j = nlohmann::json::parse(line);
    if (j.contains("event")) {
      EXPECT_EQ(j["event"], "artifact-upload-progress");
      events.push_back(j["payload"]);
    } else {
      answer = j;
    }
  }
  ASSERT_TRUE(answer.contains("answer")) << cli.output;
  const nlohmann::json& summary = answer["answer"];
  EXPECT_EQ(summary["ok"], true);
  EXPECT_EQ(summary["count"], 2);
  EXPECT_EQ(summary["failed"], nlohmann::json::array());
  ASSERT_EQ(summary["files"].size(), 2u);
  EXPECT_EQ(summary["files"][0], nlohmann::json::parse(
                                     R"({"name":"cli.txt","size":5,"url":"/files/dm-ann-bob/cli.txt","owner":"ann"})"));
  EXPECT_EQ(summary["files"][1]["name"], "Level Pack.zip");
  const std::uint64_t archiveSize = summary["files"][1]["size"];

  // Each upload: a start at 0 and an end at its total, in input order.
  ASSERT_EQ(events.size(), 4u) << cli.output;
  nlohmann::json start{{"room", "dm-ann-bob"}, {"path", file.string()}, {"name", "cli.txt"}, {"sent", 0}, {"total", 5}};
  EXPECT_EQ(events[0], start);
  start["sent"] = 5;
  EXPECT_EQ(events[1], start);
  EXPECT_EQ(events[2]["path"], (t / "cli/Level Pack").string());
  EXPECT_EQ(events[2]["name"], "Level Pack.zip");
  EXPECT_EQ(events[2]["sent"], 0);
  EXPECT_EQ(events[3]["sent"], archiveSize);
  EXPECT_EQ(events[3]["total"], archiveSize);
  EXPECT_EQ(t.names("cli-tmp"), std::vector<std::string>{});
}

// Answers a real server never gives, and a server that is not there.
TEST(UploadAnswers, FailuresNameTheFileAndTheReason) {
  struct Case {
    const char* what;
    Reply reply;
    const char* failure;  // after "notes.txt: "; empty: only the prefix is checked
  } cases[] = {
      {"ok without file", Reply::with(200, R"({"ok":true})"), "server returned no file"},
      {"file is null", Reply::with(200, R"({"ok":true,"file":null})"), "server returned no file"},
      {"file without url", Reply::with(200, R"({"ok":true,"file":{"name":"n"}})"), "server returned no file"},
      {"not JSON", Reply::with(200, "<html>gateway</html>"), ""},
      {"server error", Reply::with(500, "oops"), "The server answered with HTTP status 500."},
      {"cut off", Reply::with(200, std::string(1000, ' ')).cutAfter(10), ""},
  };
  TempTree t;
  fs::path notes = t.file("notes.txt", "n");
  for (const Case& c : cases) {
    TestHttpServer fixture(TestHttpServer::always(c.reply));
    net::HttpClient http;
    net::ServerConnection connection(http, [&] { return fixture.base(); }, "");
    UploadContext ctx{.server = connection, .tempFolder = t.folder("tmp")};
    UploadOutcome out = uploadArtifactPaths("dm-ann-bob", {notes.string()}, "ann", ctx);
    ASSERT_TRUE(out.summary) << c.what;
    EXPECT_FALSE(out.summary->ok) << c.what;
    ASSERT_EQ(out.summary->failed.size(), 1u) << c.what;
    const std::string& failed = out.summary->failed[0];
    EXPECT_EQ(failed.rfind("notes.txt: ", 0), 0u) << c.what << ": " << failed;
    if (*c.failure) {
      EXPECT_EQ(failed, std::string("notes.txt: ") + c.failure) << c.what;
    }
    EXPECT_GT(failed.size(), std::string("notes.txt: ").size()) << c.what;
  }
}

TEST(UploadAnswers, FileKeysAreReadAndOthersIgnored) {
  TestHttpServer fixture(TestHttpServer::always(Reply::with(
      200, R"({"ok":true,"extra":1,"file":{"owner":"ann","url":"/files/r/x","name":"x","size":5,"mime":"a/b"}})")));
  TempTree t;
  net::HttpClient http;
  net::ServerConnection connection(http, [&] { return fixture.base(); }, "");
  UploadContext ctx{.server = connection, .tempFolder = t.folder("tmp")};
  UploadOutcome out = uploadArtifactPaths("dm-ann-bob", {t.file("x", "12345").string()}, "", ctx);
  ASSERT_TRUE(out.summary);
  EXPECT_EQ(fileLines(*out.summary), (std::vector<std::string>{"x 5 /files/r/x ann"}));
}

TEST(UploadRequest, AddressHeadersAndBodyOfOneUpload) {
  TestHttpServer fixture(TestHttpServer::always(Reply::with(200, R"({"ok":true,"file":{"name":"n","url":"/u"}})")));
  TempTree t;
  fs::path file = t.file("in/a b#ü.txt", "twelve bytes");
  net::HttpClient http;
  net::ServerConnection connection(http, [&] { return fixture.base(); }, "Tok_en42");
  connection.setSession(std::string(64, 'a'));
  UploadContext ctx{.server = connection, .tempFolder = t.folder("tmp")};
  uploadArtifactPaths("dm-ann-bob", {file.string()}, "ann", ctx);
  uploadArtifactPaths("dm ann/bob", {file.string()}, "", ctx);
  auto requests = fixture.requests();
  ASSERT_EQ(requests.size(), 2u);
  const RecordedRequest& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/files/dm-ann-bob?name=a%20b%23%C3%BC.txt&from=ann&invite=Tok_en42");
  EXPECT_EQ(r.headers.at("content-length"), "12");
  EXPECT_EQ(r.headers.at("x-brisel-invite"), "Tok_en42");
  EXPECT_EQ(r.headers.at("x-brisel-session"), std::string(64, 'a'));
  EXPECT_EQ(r.bodyStart, "twelve bytes");
  EXPECT_EQ(requests[1].target, "/files/dm%20ann%2Fbob?name=a%20b%23%C3%BC.txt&from=&invite=Tok_en42");
}

TEST(UploadAnswers, ServerDownFailsEachPathAndLeavesNoArchive) {
  TempTree t;
  fs::path notes = t.file("notes.txt", "n");
  t.file("folder/f.txt", "f");
  net::HttpClient http;
  std::string down = net::testing::refusingBase();
  net::ServerConnection connection(http, [&] { return down; }, "");
  UploadContext ctx{.server = connection, .tempFolder = t.folder("tmp")};
  UploadOutcome out = uploadArtifactPaths("dm-ann-bob", {notes.string(), (t / "folder").string()}, "ann", ctx);
  ASSERT_TRUE(out.summary);
  EXPECT_FALSE(out.summary->ok);
  ASSERT_EQ(out.summary->failed.size(), 2u);
  EXPECT_EQ(out.summary->failed[0].rfind("notes.txt: ", 0), 0u) << out.summary->failed[0];
  EXPECT_NE(out.summary->failed[0].find("onnect"), std::string::npos) << out.summary->failed[0];
  EXPECT_EQ(out.summary->failed[1].rfind("folder.zip: ", 0), 0u) << out.summary->failed[1];
  EXPECT_EQ(t.names("tmp"), std::vector<std::string>{});
}

TEST(UploadBadPaths, OneBadPathNeverStopsTheOthers) {
  TestHttpServer fixture(TestHttpServer::always(Reply::with(200, R"({"ok":true,"file":{"name":"n","url":"/u"}})")));
  TempTree t;
  fs::path good = t.file("good.txt", "g");
  t.file("packme/big.bin");
  fs::resize_file(t / "packme/big.bin", 4ull << 30);  // sparse
  fs::path weird = t.file("odd\x01name\nwith lines.txt", "w");
  fs::create_symlink(t / "nowhere", t / "dangling");
  net::HttpClient http;
  net::ServerConnection connection(http, [&] { return fixture.base(); }, "");
  UploadContext ctx{.server = connection, .tempFolder = t.folder("tmp")};
  std::vector<std::string> paths{(t / "packme").string(), (t / "dangling").string(), weird.string(), good.string()};
  UploadOutcome out = uploadArtifactPaths("dm-ann-bob", paths, "ann", ctx);
  ASSERT_TRUE(out.summary);
  EXPECT_EQ(out.summary->failed, (std::vector<std::string>{(t / "packme").string() + ": Large file option has not been set",
                                                           "Skipped " + (t / "dangling").string()}));
  EXPECT_EQ(out.summary->count(), 2u);
  auto requests = fixture.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].query(), "name=odd%01name%0Awith%20lines.txt&from=ann");
  EXPECT_EQ(requests[1].query(), "name=good.txt&from=ann");
  EXPECT_EQ(t.names("tmp"), std::vector<std::string>{});
}

TEST(TemporaryArchive, NamedWithTheMillisecondsAndTheArchiveName) {
  EXPECT_EQ(temporaryArchiveName(kUploadTime, "My Game.zip"), "brisel-attachment-1765000000123-My Game.zip");
}

}  // namespace
}  // namespace brisel::artifacts
