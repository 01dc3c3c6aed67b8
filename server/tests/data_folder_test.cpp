// The data folder holds everyone's messages, files and password hashes: nobody but the
// server's own user may read it, whatever the umask and whatever an older version left.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "fixture.hpp"

namespace brisel::test {
namespace {

namespace fs = std::filesystem;

// Every entry under `root` (itself included) with its permission bits, as "0700" or "0600".
std::map<std::string, std::string> modes_under(const std::string& root) {
    std::map<std::string, std::string> out;
    auto mode_of = [](const fs::path& p) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) return std::string("missing");
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04o", st.st_mode & 07777);
        return std::string(buf);
    };
    out["."] = mode_of(root);
    for (const auto& e : fs::recursive_directory_iterator(root))
        out[fs::relative(e.path(), root).string()] = mode_of(e.path());
    return out;
}

class DataFolderTest : public ServerTest {
protected:
    void SetUp() override {
        ::umask(022);  // the usual umask, inherited by the server: it must not decide
        ServerTest::SetUp();
    }
    // Every folder 0700 and every file 0600; the paths named in `expected` must exist.
    void expect_private(const std::vector<std::string>& expected) {
        auto modes = modes_under(server->data_dir());
        for (const auto& name : expected) EXPECT_TRUE(modes.count(name)) << name << " is missing";
        for (const auto& [name, mode] : modes) {
            const bool dir = fs::is_directory(server->data_dir() + "/" + name);
            EXPECT_EQ(mode, dir ? "0700" : "0600") << name;
        }
    }
    void fill(const std::string& room) {
        post("/chat/" + room, {{"name", "alice"}, {"text", "private"}});
        std::string path = write_temp_file(scratch.path(), "up.txt", "secret bytes");
        auto r = post_file(url("/files/" + room + "?name=notes.txt&from=alice"), path, session_headers("alice"));
        ASSERT_EQ(r.json_body()["ok"], true) << r.body;
    }
    TempDir scratch;
};

TEST_F(DataFolderTest, FoldersAre0700AndFiles0600) {
    std::string room = friends("alice", "bob");
    fill(room);
    expect_private({".", "tmp", "files", "games", "brisel.db", "brisel.db-wal", "brisel.db-shm", "files/" + room,
                    "files/" + room + "/notes.txt"});
}

TEST_F(DataFolderTest, AWideFolderLeftByAnOlderVersionIsNarrowed) {
    const std::string data = scratch.path() + "/old-data";
    fs::create_directories(data + "/files");
    std::ofstream(data + "/brisel.db").close();  // an empty file is a new, empty database to SQLite
    ::chmod(data.c_str(), 0755);
    ::chmod((data + "/files").c_str(), 0777);
    ::chmod((data + "/brisel.db").c_str(), 0644);
    server.reset();
    server = std::make_unique<ServerProcess>(std::vector<std::string>{}, data);
    std::string room = friends("alice", "bob");
    fill(room);
    expect_private({".", "files", "brisel.db", "brisel.db-wal", "files/" + room + "/notes.txt"});
}

}  // namespace
}  // namespace brisel::test
