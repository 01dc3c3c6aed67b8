// Launching and stopping published games end to end: published to the real brisel-server by
// publish_game, then downloaded, verified, installed once and started as a tiny launch program
// that records its process id, working folder and arguments. A loopback fixture server gives the
// answers a real server never does (broken manifests, corrupt or short packages, escaping
// archives, a server that stops mid-transfer).
#include "native/games/launch.hpp"
#include "native/games/publish.hpp"
#include "native/net/sha256.hpp"
#include "native/tests/games/brisel_server.hpp"
#include "native/tests/games/temp_tree.hpp"
#include "native/tests/games/test_zip.hpp"
#include "native/tests/net/test_http_server.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace brisel::games {
namespace {

using testing::BriselServer;
using testing::TempTree;
using testing::ZipItem;

// Records "pid|working folder|arguments" and keeps running unless its first argument is --exit.
const char* kLaunchProgram =
    "#!/bin/sh\n"
    "echo \"$$|$(pwd)|$*\" >> \"$BRISEL_TEST_RECORD\"\n"
    "[ \"$1\" = --exit ] && exit 0\n"
    "exec sleep 30\n";

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> recordLines(const fs::path& record) {
  std::vector<std::string> lines;
  for (int i = 0; i < 200; ++i) {
    std::istringstream in(readFile(record));
    lines.clear();
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (!lines.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return lines;
}

// Waits until `count` lines are recorded.
std::vector<std::string> waitForLines(const fs::path& record, std::size_t count) {
  std::vector<std::string> lines;
  for (int i = 0; i < 500; ++i) {
    lines = recordLines(record);
    if (lines.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return lines;
}

pid_t pidOf(const std::string& line) { return static_cast<pid_t>(std::stol(line.substr(0, line.find('|')))); }

bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

std::string sha256Of(const std::string& bytes) { return net::sha256Hex(bytes); }

class LaunchFromServer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto binary = testing::serverBinary();
    if (!binary) GTEST_SKIP() << "this build has no brisel-server";
    server = std::make_unique<BriselServer>(*binary);
    connection = std::make_unique<net::ServerConnection>(http, [this] { return server->base(); }, "");
    // Publishing and downloading games are for a signed-in user.
    connection->setSession(server->createAccount("studio", t / "account"));
    ::setenv("BRISEL_TEST_RECORD", (t / "record").c_str(), 1);

    testing::writeZip(t / "home/Duel/build/releases/duel-windows.zip", {ZipItem::file("Duel.exe", "MZ")});
    testing::writeZip(t / "home/Duel/build/duel-linux.zip",
                      {ZipItem::executable("bin/run.sh", kLaunchProgram), ZipItem::file("data/level.txt", "1")});
    PublishContext publish{*connection, t / "home", [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1000)); }};
    PublishResult published = publishGame((t / "home/Duel").string(), "Space Duel!", publish);
    ASSERT_TRUE(published.answer) << published.error;
    fs::create_directories(server->dataDir() / "games/space-duel");
    std::ofstream(server->dataDir() / "games/space-duel/network.json")
        << R"({"host_ip":" 192.168.1.20 ","launch_args":["--solo","{game_id}"],)"
        << R"("host_args":["--host","{host}:7777"],"join_args":["--exit","{host_ip}"]})";
  }
  void TearDown() override {
    registry.stop("space-duel");
    ::unsetenv("BRISEL_TEST_RECORD");
  }

  LaunchContext context() {
    return LaunchContext{*connection, registry, [this] { return t / "data/games"; }, t.folder("tmp"), "linux-x86_64"};
  }

  TempTree t;
  net::HttpClient http;
  std::unique_ptr<BriselServer> server;
  std::unique_ptr<net::ServerConnection> connection;
  RunningGames registry;
};

TEST_F(LaunchFromServer, InstallsOnceStartsReplacesAndStops) {
  LaunchContext ctx = context();
  fs::path install = t / "data/games/space-duel/1000";

  LaunchResult first = launchGame({"space-duel", std::nullopt, std::nullopt}, ctx);
  ASSERT_TRUE(first.message) << first.error;
  EXPECT_EQ(*first.message, "Launching Space Duel! (solo)");
  EXPECT_EQ(readFile(install / "data/level.txt"), "1");
  EXPECT_FALSE(fs::exists(t / "tmp/brisel-space-duel-1000.zip"));  // the download is removed
  auto lines = waitForLines(t / "record", 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(lines[0].find('|')), "|" + (install / "bin").string() + "|--solo space-duel");
  pid_t firstPid = pidOf(lines[0]);
  EXPECT_TRUE(alive(firstPid));

  // The second launch of the same version downloads nothing: a file added to the install stays.
  std::ofstream(install / "marker") << "still here";
  LaunchResult second = launchGame({"space-duel", " HOST ", " 10.0.0.5 "}, ctx);
  ASSERT_TRUE(second.message) << second.error;
  EXPECT_EQ(*second.message, "Launching Space Duel! (host)");
  EXPECT_TRUE(fs::exists(install / "marker"));
  lines = waitForLines(t / "record", 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(lines[1].find('|')), "|" + (install / "bin").string() + "|--host 10.0.0.5:7777");
  pid_t secondPid = pidOf(lines[1]);
  EXPECT_FALSE(alive(firstPid));  // replaced after the new one started, and waited for
  EXPECT_TRUE(alive(secondPid));

  EXPECT_EQ(stopGame("space-duel", registry), "Game stopped");
  EXPECT_FALSE(alive(secondPid));
  EXPECT_EQ(stopGame("space-duel", registry), "No tracked game was running");
  EXPECT_EQ(stopGame("never-launched", registry), "No tracked game was running");
}

// True once `pid` is gone from /proc: reaped, not left behind as a zombie.
bool reaped(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    if (!fs::exists("/proc/" + std::to_string(pid))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(LaunchFromServer, AGameThatEndsIsReapedAndForgotten) {
  LaunchContext ctx = context();
  // "join" uses join_args: "--exit" and the manifest's host address, trimmed.
  LaunchResult r = launchGame({"space-duel", "join", "bad;host"}, ctx);
  ASSERT_TRUE(r.message) << r.error;
  EXPECT_EQ(*r.message, "Launching Space Duel! (join)");
  auto lines = waitForLines(t / "record", 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("|--exit 192.168.1.20"), std::string::npos) << lines[0];
  EXPECT_TRUE(reaped(pidOf(lines[0])));
  EXPECT_FALSE(registry.isRegistered("space-duel"));
  EXPECT_EQ(stopGame("space-duel", registry), "No tracked game was running");
}

TEST_F(LaunchFromServer, UnknownGameAndMissingPlatform) {
  LaunchContext ctx = context();
  LaunchResult missing = launchGame({"no-such-game", std::nullopt, std::nullopt}, ctx);
  EXPECT_EQ(missing.error, "The server answered with HTTP status 404.");
  ctx.platformKey = "windows-x86_64";
  fs::remove_all(server->dataDir() / "games/space-duel/network.json");
  // Both platforms are published here, so take a game id the server has only for Linux.
  testing::writeZip(t / "home/Solo/solo-linux.zip", {ZipItem::executable("run.sh", kLaunchProgram)});
  PublishContext publish{*connection, t / "home"};
  ASSERT_TRUE(publishGame((t / "home/Solo").string(), "Solo", publish).answer);
  LaunchResult other = launchGame({"solo", std::nullopt, std::nullopt}, ctx);
  EXPECT_EQ(other.error, "No windows-x86_64 package is published for this game.");
  EXPECT_FALSE(fs::exists(t / "data"));
}

// ---- answers only a fixture server gives ----

struct Fixture {
  TempTree t;
  std::map<std::string, net::testing::Reply> replies;  // by path
  net::testing::TestHttpServer server{[this](const net::testing::RecordedRequest& r) {
    std::lock_guard lock(mutex);
    auto it = replies.find(r.path());
    return it == replies.end() ? net::testing::Reply::with(404, "{}") : it->second;
  }};
  std::mutex mutex;
  net::HttpClient http;
  net::ServerConnection connection{http, [this] { return server.base(); }, ""};
  RunningGames registry;

  Fixture() { ::setenv("BRISEL_TEST_RECORD", (t / "record").c_str(), 1); }
  ~Fixture() { registry.stop("duel"); }

  void serve(const std::string& path, net::testing::Reply reply) {
    std::lock_guard lock(mutex);
    replies[path] = std::move(reply);
  }
  // A manifest for game "duel" version "7" whose Linux package is `zip` (served at /pkg.zip);
  // `edit` changes the manifest before it is served.
  std::string offer(const std::vector<ZipItem>& items, const std::function<void(nlohmann::json&)>& edit = {}) {
    testing::writeZip(t / "src.zip", items);
    std::string bytes = readFile(t / "src.zip");
    nlohmann::json m = {{"game_id", "duel"}, {"game", "Duel"}, {"version", "7"},
                        {"packages", {{"linux-x86_64", {{"url", "/pkg.zip"}, {"launch", "run.sh"},
                                                        {"size", bytes.size()}, {"sha256", sha256Of(bytes)}}}}}};
    if (edit) edit(m);
    serve("/games/manifest/duel.json", net::testing::Reply::with(200, m.dump()));
    serve("/pkg.zip", net::testing::Reply::with(200, bytes));
    return bytes;
  }
  LaunchResult launch(std::chrono::milliseconds limit = std::chrono::milliseconds(120000)) {
    LaunchContext ctx{connection, registry, [this] { return t / "data/games"; }, t.folder("tmp"), "linux-x86_64", limit};
    return launchGame({"duel", std::nullopt, std::nullopt}, ctx);
  }
  bool packageRequested() const {
    for (const auto& r : server.requests())
      if (r.path() == "/pkg.zip") return true;
    return false;
  }
  fs::path download() const { return t / "tmp/brisel-duel-7.zip"; }
  bool installed() const { return fs::exists(t / "data/games/duel/7/run.sh"); }
};

const std::vector<ZipItem> kGoodPackage{ZipItem::executable("run.sh", kLaunchProgram)};

TEST(LaunchFailures, ManifestsThatCannotBeUsedStopBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::function<void(nlohmann::json&)> edit;
    std::string error;
  } cases[] = {
      {"dot-dot id", [](nlohmann::json& m) { m["game_id"] = ".."; },
       "The game manifest names an unusable game_id \"..\"."},
      {"slash id", [](nlohmann::json& m) { m["game_id"] = "a/b"; },
       "The game manifest names an unusable game_id \"a/b\"."},
      {"colon version", [](nlohmann::json& m) { m["version"] = "1:2"; },
       "The game manifest names an unusable version \"1:2\"."},
      {"empty version", [](nlohmann::json& m) { m["version"] = ""; },
       "The game manifest names an unusable version \"\"."},
      {"escaping launch", [](nlohmann::json& m) { m["packages"]["linux-x86_64"]["launch"] = "../../run.sh"; },
       "The game manifest names an unusable launch path \"../../run.sh\"."},
      {"absolute launch", [](nlohmann::json& m) { m["packages"]["linux-x86_64"]["launch"] = "/bin/sh"; },
       "The game manifest names an unusable launch path \"/bin/sh\"."},
      {"no digest", [](nlohmann::json& m) { m["packages"]["linux-x86_64"].erase("sha256"); },
       "The linux-x86_64 package of Duel has no digest (sha256), so it is not downloaded or started."},
      {"only windows", [](nlohmann::json& m) { m["packages"] = {{"windows-x86_64", m["packages"]["linux-x86_64"]}}; },
       "No linux-x86_64 package is published for this game."},
      {"size as text", [](nlohmann::json& m) { m["packages"]["linux-x86_64"]["size"] = "12"; },
       "The game manifest is not valid: packages.linux-x86_64.size must be a whole number of bytes."},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.offer(kGoodPackage, c.edit);
    LaunchResult r = f.launch();
    EXPECT_FALSE(r.message) << c.what;
    EXPECT_EQ(r.error, c.error) << c.what;
    EXPECT_FALSE(f.packageRequested()) << c.what;
    EXPECT_FALSE(fs::exists(f.t / "data")) << c.what;
    EXPECT_FALSE(fs::exists(f.download())) << c.what;
  }
  Fixture f;
  f.serve("/games/manifest/duel.json", net::testing::Reply::with(200, "<html>"));
  EXPECT_EQ(f.launch().error, "The game manifest is not valid JSON.");
  // A huge answer is cut off at 1 MiB rather than read whole.
  f.serve("/games/manifest/duel.json", net::testing::Reply::with(200).generated(100ull << 20));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(f.launch().error, "The game manifest is larger than 1048576 bytes.");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  EXPECT_FALSE(fs::exists(f.t / "data"));
}

TEST(LaunchFailures, DownloadsThatFailVerificationAreDeleted) {
  {
    Fixture f;
    f.offer(kGoodPackage, [](nlohmann::json& m) { m["packages"]["linux-x86_64"]["sha256"] = std::string(64, '0'); });
    EXPECT_EQ(f.launch().error, "The download of Duel was corrupted (checksum mismatch). Try again.");
    EXPECT_FALSE(fs::exists(f.download()));
    EXPECT_FALSE(f.installed());
  }
  {
    Fixture f;
    std::string bytes = f.offer(kGoodPackage);
    f.offer(kGoodPackage, [&](nlohmann::json& m) { m["packages"]["linux-x86_64"]["size"] = bytes.size() + 100; });
    EXPECT_EQ(f.launch().error, "The download of Duel was incomplete (" + std::to_string(bytes.size()) + " of " +
                                    std::to_string(bytes.size() + 100) + " bytes). Try again.");
    EXPECT_FALSE(fs::exists(f.download()));
    EXPECT_FALSE(f.installed());
  }
  {
    // Upper-case digest matches; a package without a size is checked by its digest alone.
    Fixture f;
    std::string bytes = f.offer(kGoodPackage);
    f.offer(kGoodPackage, [&](nlohmann::json& m) {
      auto& p = m["packages"]["linux-x86_64"];
      std::string upper = p["sha256"];
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      p["sha256"] = upper;
      p.erase("size");
    });
    LaunchResult r = f.launch();
    EXPECT_EQ(r.message, "Launching Duel (solo)") << r.error;
    EXPECT_TRUE(f.installed());
  }
}

TEST(LaunchFailures, TransfersThatBreakOffLeaveThePartialDownloadOnly) {
  {
    Fixture f;
    std::string bytes = f.offer(kGoodPackage);
    f.serve("/pkg.zip", net::testing::Reply::with(200, bytes).cutAfter(bytes.size() / 2));
    LaunchResult r = f.launch();
    EXPECT_EQ(r.error.rfind("Could not download Duel. ", 0), 0u) << r.error;
    EXPECT_FALSE(f.installed());
    EXPECT_TRUE(fs::exists(f.download()));  // what arrived stays; the next launch fetches again
  }
  {
    Fixture f;
    std::string bytes = f.offer(kGoodPackage);
    f.serve("/pkg.zip", net::testing::Reply::with(200, bytes).inPieces(64, std::chrono::milliseconds(100)));
    auto started = std::chrono::steady_clock::now();
    LaunchResult r = f.launch(std::chrono::milliseconds(400));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(r.error.rfind("Could not download Duel. ", 0), 0u) << r.error;
    EXPECT_FALSE(f.installed());
  }
  {
    Fixture f;
    f.offer(kGoodPackage);
    f.serve("/pkg.zip", net::testing::Reply::with(503, "busy"));
    EXPECT_EQ(f.launch().error, "Could not download Duel. The server answered with HTTP status 503.");
  }
}

TEST(LaunchFailures, ArchivesThatEscapeOrLackTheLaunchFile) {
  {
    Fixture f;
    f.offer({ZipItem::executable("run.sh", kLaunchProgram), ZipItem::file("../escaped.txt", "x")});
    EXPECT_EQ(f.launch().error, "Could not install Duel. Could not extract game package.");
    EXPECT_FALSE(fs::exists(f.t / "data/games/duel/escaped.txt"));
    EXPECT_FALSE(f.installed());
    EXPECT_TRUE(fs::exists(f.download()));  // kept for the next attempt
  }
  {
    Fixture f;
    f.offer({ZipItem::executable("other.sh", kLaunchProgram)});
    EXPECT_EQ(f.launch().error, "Launch file was not found: " + (f.t / "data/games/duel/7/run.sh").string());
  }
  {
    Fixture f;
    f.offer({ZipItem::file("run.sh", kLaunchProgram, 0644)});
    EXPECT_EQ(f.launch().error, "Launch file cannot be executed: " + (f.t / "data/games/duel/7/run.sh").string());
    EXPECT_FALSE(f.registry.isRegistered("duel"));
  }
}

TEST(LaunchFailures, TheGameIdIsPercentEncodedInTheManifestAddress) {
  Fixture f;
  LaunchContext ctx{f.connection, f.registry, [&] { return f.t / "data/games"; }, f.t.folder("tmp"), "linux-x86_64"};
  LaunchResult r = launchGame({"Duel \xC3\x98/x?", std::nullopt, std::nullopt}, ctx);
  EXPECT_EQ(r.error, "The server answered with HTTP status 404.");
  ASSERT_EQ(f.server.requests().size(), 1u);
  EXPECT_EQ(f.server.requests()[0].target, "/games/manifest/Duel%20%C3%98%2Fx%3F.json");
}

TEST(LaunchFailures, PackageAddressesAndTheInviteToken) {
  Fixture f;
  std::string bytes = f.offer(kGoodPackage);
  net::testing::TestHttpServer elsewhere(net::testing::TestHttpServer::always(net::testing::Reply::with(200, bytes)));
  net::ServerConnection invited(f.http, [&] { return f.server.base(); }, "Tok_en42");
  LaunchContext ctx{invited, f.registry, [&] { return f.t / "data/games"; }, f.t.folder("tmp"), "linux-x86_64"};

  // A package on another host is fetched at its own address, without the invite.
  f.offer(kGoodPackage, [&](nlohmann::json& m) { m["packages"]["linux-x86_64"]["url"] = elsewhere.base() + "/pkg.zip?sig=1"; });
  LaunchResult r = launchGame({"duel", std::nullopt, std::nullopt}, ctx);
  EXPECT_EQ(r.message, "Launching Duel (solo)") << r.error;
  ASSERT_EQ(elsewhere.requests().size(), 1u);
  EXPECT_EQ(elsewhere.requests()[0].target, "/pkg.zip?sig=1");
  EXPECT_FALSE(elsewhere.requests()[0].hasHeader("x-brisel-invite"));

  // The manifest and a package on the server carry it (header and query).
  fs::remove_all(f.t / "data");
  f.offer(kGoodPackage);
  r = launchGame({"duel", std::nullopt, std::nullopt}, ctx);
  EXPECT_EQ(r.message, "Launching Duel (solo)") << r.error;
  auto requests = f.server.requests();
  ASSERT_GE(requests.size(), 2u);
  for (const auto& req : requests) {
    EXPECT_EQ(req.headers.at("x-brisel-invite"), "Tok_en42") << req.target;
    EXPECT_NE(req.query().find("invite=Tok_en42"), std::string::npos) << req.target;
  }
  EXPECT_EQ(requests.back().path(), "/pkg.zip");
}

// Reads its input, writes to both outputs, and records "pid|..." like the other programs.
const char* kTalkingProgram =
    "#!/bin/sh\n"
    "if read line; then echo \"read: $line\"; else echo \"no input\"; fi\n"
    "echo \"run $1 out\"\n"
    "echo \"run $1 err\" >&2\n"
    "echo \"$$|$(pwd)|$*\" >> \"$BRISEL_TEST_RECORD\"\n";

TEST(LaunchOutput, AGameReadsNothingAndWritesTheLastRunToItsLog) {
  Fixture f;
  f.offer({ZipItem::executable("run.sh", kTalkingProgram)}, [](nlohmann::json& m) {
    m["network"] = {{"launch_args", {"{game_id}"}}};
  });
  fs::path log = f.t / "data/games/duel/7.log";
  for (std::size_t run = 1; run <= 2; ++run) {
    ASSERT_TRUE(f.launch().message);
    auto lines = waitForLines(f.t / "record", run);
    ASSERT_EQ(lines.size(), run);
    ASSERT_TRUE(reaped(pidOf(lines.back())));
  }
  // Only the second run: the log is emptied at each start.
  EXPECT_EQ(readFile(log), "no input\nrun duel out\nrun duel err\n");
}

TEST(LaunchStop, AStopDuringATricklingDownloadCancelsTheLaunch) {
  Fixture f;
  std::string bytes = f.offer(kGoodPackage);
  f.serve("/pkg.zip", net::testing::Reply::with(200, bytes).inPieces(16, std::chrono::milliseconds(50)));
  // Stop once the first bytes have arrived, as a user would while the bar moves.
  std::atomic<bool> arriving{false};
  LaunchContext ctx{f.connection, f.registry, [&f] { return f.t / "data/games"; }, f.t.folder("tmp"), "linux-x86_64"};
  ctx.progress = [&](std::string_view, std::uint64_t done, std::uint64_t) {
    if (done > 0) arriving = true;
  };
  auto launching = std::async(std::launch::async, [&] { return launchGame({"duel", std::nullopt, std::nullopt}, ctx); });
  for (int i = 0; i < 500 && !arriving; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(arriving);
  EXPECT_EQ(stopGame("duel", f.registry), "Stopped the launch before the game started");
  LaunchResult r = launching.get();
  EXPECT_FALSE(r.message);
  EXPECT_EQ(r.error, "The launch of Duel was stopped before the game started.");
  EXPECT_FALSE(fs::exists(f.download()));
  EXPECT_FALSE(f.installed());
  EXPECT_FALSE(fs::exists(f.t / "record"));
  EXPECT_FALSE(f.registry.isRegistered("duel"));
  // A later launch is not affected by the earlier stop.
  f.serve("/pkg.zip", net::testing::Reply::with(200, bytes));
  EXPECT_EQ(f.launch().message, "Launching Duel (solo)");
}

TEST(LaunchProgress, AFirstLaunchReportsTheDownloadThenTheUnpacking) {
  Fixture f;
  std::string bytes = f.offer(kGoodPackage);
  std::vector<std::string> reports;
  LaunchContext ctx{f.connection, f.registry, [&f] { return f.t / "data/games"; }, f.t.folder("tmp"), "linux-x86_64"};
  ctx.progress = [&](std::string_view phase, std::uint64_t done, std::uint64_t total) {
    reports.push_back(std::string(phase) + " " + std::to_string(done) + "/" + std::to_string(total));
  };
  ASSERT_TRUE(launchGame({"duel", std::nullopt, std::nullopt}, ctx).message);
  std::string size = std::to_string(bytes.size());
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front(), "download 0/" + size);
  EXPECT_EQ(reports[reports.size() - 2], "download " + size + "/" + size);
  EXPECT_EQ(reports.back(), "unpack 0/0");
  // Installed now: a second launch neither downloads nor reports.
  reports.clear();
  ASSERT_TRUE(launchGame({"duel", std::nullopt, std::nullopt}, ctx).message);
  EXPECT_TRUE(reports.empty());
}

// A test authority and a certificate for localhost, made with the openssl tool, and the HTTPS
// helper serving the redirect chain. The launcher trusts the authority through BRISEL_CA_BUNDLE,
// never by turning verification off.
struct TlsRedirects {
  TempTree& t;
  FILE* pipe = nullptr;
  int port = 0;
  pid_t pid = 0;

  TlsRedirects(TempTree& tree, const fs::path& package, int lastHop) : t(tree) {
    std::string d = t.folder("tls").string();
    std::string make =
        "cd '" + d + "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key "
        "-out ca.pem -days 1 -subj /CN=games-test-ca 2>/dev/null && openssl req -newkey ec -pkeyopt "
        "ec_paramgen_curve:prime256v1 -nodes -keyout srv.key -out srv.csr -subj /CN=localhost 2>/dev/null && "
        "printf 'subjectAltName=DNS:localhost,IP:127.0.0.1' > ext && openssl x509 -req -in srv.csr -CA ca.pem "
        "-CAkey ca.key -CAcreateserial -out srv.pem -days 1 -extfile ext 2>/dev/null";
    if (std::system(make.c_str()) != 0) return;
    std::string script = std::string(BRISEL_SOURCE_DIR) + "/native/tests/games/tls_redirect_server.py";
    std::string run = "exec python3 '" + script + "' '" + d + "/srv.pem' '" + d + "/srv.key' '" + package.string() +
                      "' '" + d + "/log' " + std::to_string(lastHop);
    pipe = ::popen(run.c_str(), "r");
    long id = 0;
    if (pipe && std::fscanf(pipe, "%d %ld", &port, &id) == 2) pid = static_cast<pid_t>(id);
    ::setenv("BRISEL_CA_BUNDLE", (d + "/ca.pem").c_str(), 1);
  }
  ~TlsRedirects() {
    ::unsetenv("BRISEL_CA_BUNDLE");
    if (pid > 0) ::kill(pid, SIGTERM);
    if (pipe) ::pclose(pipe);
  }
  bool ready() const { return port > 0 && pid > 0; }
  std::string address(const std::string& path) const { return "https://localhost:" + std::to_string(port) + path; }
  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    std::istringstream in(readFile(t / "tls/log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST(LaunchRedirects, HttpsRedirectsAreFollowedWithoutTheInviteAndOnlyFiveTimes) {
  struct Case {
    const char* name;
    int lastHop;  // the helper's /hop1 ... /hop{lastHop} chain before /pkg.zip
    const char* error;  // empty: the launch succeeds
  };
  // The Brisel server's redirect to /hop1 counts too: 1 + lastHop redirects.
  const Case cases[] = {
      {"five redirects", 4, ""},
      {"six redirects", 5, "Could not download Duel. The package address redirects more than 5 times."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    std::string bytes = f.offer(kGoodPackage);
    std::ofstream(f.t / "pkg.zip", std::ios::binary) << bytes;
    TlsRedirects tls(f.t, f.t / "pkg.zip", c.lastHop);
    if (!tls.ready()) GTEST_SKIP() << "openssl or python3 could not start a loopback HTTPS server here";
    net::ServerConnection invited(f.http, [&] { return f.server.base(); }, "Tok_en42");
    net::testing::Reply redirect = net::testing::Reply::with(302);
    redirect.headers.emplace_back("Location", tls.address("/hop1"));
    f.serve("/pkg.zip", redirect);
    LaunchContext ctx{invited, f.registry, [&] { return f.t / "data/games"; }, f.t.folder("tmp"), "linux-x86_64"};
    LaunchResult r = launchGame({"duel", std::nullopt, std::nullopt}, ctx);
    if (*c.error) {
      EXPECT_EQ(r.error, c.error);
      EXPECT_FALSE(fs::exists(f.download()));
      EXPECT_FALSE(f.installed());
      EXPECT_EQ(tls.log().size(), 5u);
    } else {
      EXPECT_EQ(r.message, "Launching Duel (solo)") << r.error;
      EXPECT_TRUE(f.installed());
      // The other host never sees the token, neither as header nor as query parameter.
      EXPECT_EQ(tls.log(), (std::vector<std::string>{"/hop1||False", "/hop2||False", "/hop3||False", "/hop4||False",
                                                      "/pkg.zip||False"}));
    }
    // The Brisel server got the token with its own request.
    bool invitedOnServer = false;
    for (const auto& req : f.server.requests())
      if (req.path() == "/pkg.zip") {
        auto h = req.headers.find("x-brisel-invite");
        invitedOnServer = h != req.headers.end() && h->second == "Tok_en42";
      }
    EXPECT_TRUE(invitedOnServer);
  }
}

TEST(LaunchRedirects, ARedirectToPlainHttpIsRefused) {
  Fixture f;
  f.offer(kGoodPackage);
  net::testing::Reply redirect = net::testing::Reply::with(301);
  redirect.headers.emplace_back("Location", f.server.base() + "/elsewhere.zip");
  f.serve("/pkg.zip", redirect);
  EXPECT_EQ(f.launch().error, "Could not download Duel. The package address redirects to \"" + f.server.base() +
                                  "/elsewhere.zip\", which is not an https:// address.");
  EXPECT_FALSE(fs::exists(f.download()));
}

}  // namespace
}  // namespace brisel::games
