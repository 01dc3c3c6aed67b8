// The server never serves a web folder that carries its invite token.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fixture.hpp"
#include "web_folder_check.hpp"

namespace brisel::test {
namespace {

namespace fs = std::filesystem;

const std::string kToken = "Lq7mWz2Rt9PaVx4Nc8DkHs3Jf6GbYe5T";

void write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A bundle of the shape the web build makes; `app_js` is the script's content.
std::string bundle(const TempDir& root, const std::string& app_js) {
    std::string web = root.path() + "/web";
    write(web + "/index.html", "<!doctype html><title>Brisel</title><script src=\"./assets/index-a1.js\"></script>");
    write(web + "/assets/index-a1.js", app_js);
    write(web + "/assets/index-a1.css", "body{}");
    return web;
}

TEST(WebFolderCheck, FindsTheFirstFileThatCarriesTheText) {
    TempDir root;
    std::string web = bundle(root, "const s={invite:\"" + kToken + "\"};");
    write(web + "/z/late.txt", kToken);
    EXPECT_EQ(find_file_containing(web, kToken), web + "/assets/index-a1.js");
    EXPECT_EQ(find_file_containing(web, "no such text"), std::nullopt);
    // No token configured: nothing to look for.
    EXPECT_EQ(find_file_containing(web, ""), std::nullopt);
    EXPECT_EQ(find_file_containing(root.path() + "/missing", kToken), std::nullopt);
}

TEST(WebFolderCheck, SeesATokenAcrossAReadBlockEdgeButNotAnUnfinishedOne) {
    struct Case {
        const char* label;
        std::size_t token_at;    // offset of the token in a file of filler bytes
        std::size_t cut;         // bytes of the token left out at its end
        bool found;
    } cases[] = {
        {"split over the first block edge", 65536 - 10, 0, true},
        {"at the very end of a long file", 200000, 0, true},
        {"at the start", 0, 0, true},
        {"all but its last byte, at the end", 200000, 1, false},
        {"all but its last byte, before filler", 65536 - 10, 1, false},
    };
    for (const auto& c : cases) {
        TempDir root;
        std::string text = std::string(c.token_at, 'x') + kToken.substr(0, kToken.size() - c.cut);
        if (c.cut) text += std::string(100, 'x');
        write(root.path() + "/web/assets/big.js", text);
        EXPECT_EQ(find_file_containing(root.path() + "/web", kToken).has_value(), c.found) << c.label;
    }
}

TEST(WebFolderCheck, FollowsLinkedFoldersOnceEvenInALoop) {
    TempDir root, outside;
    std::string web = bundle(root, "console.log(1)");
    write(outside.path() + "/leak.js", kToken);
    fs::create_directory_symlink(web, web + "/assets/loop");
    fs::create_directory_symlink(outside.path(), web + "/linked");
    EXPECT_EQ(find_file_containing(web, kToken), web + "/linked/leak.js");
}

// Runs the server binary until it exits (at most 10 s); answers its exit status and standard error.
std::pair<int, std::string> run_server(const std::vector<std::string>& args) {
    TempDir scratch;
    std::string command = "timeout 10 '" BRISEL_SERVER_BINARY "' --listen 127.0.0.1:" + std::to_string(free_port()) +
                          " --data '" + scratch.path() + "/data'";
    for (const auto& a : args) command += " '" + a + "'";
    command += " 2>'" + scratch.path() + "/err.log' >/dev/null";
    int status = std::system(command.c_str());
    std::stringstream err;
    err << std::ifstream(scratch.path() + "/err.log").rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err.str()};
}

TEST(WebFolderCheck, TheServerRefusesToStartOnAFolderThatCarriesItsToken) {
    TempDir root;
    std::string web = bundle(root, "const s={invite:\"" + kToken + "\"};");
    auto [status, err] = run_server({"--web", web, "--invite", kToken});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "[server] refusing to serve the web folder " + web + ": " + web +
                       "/assets/index-a1.js contains the invite token, and that folder is served to anyone who "
                       "reaches the server. Serve the browser bundle instead (tools/build-web DIR browser), which "
                       "carries no token.\n");
    EXPECT_EQ(err.find(kToken), std::string::npos) << "the token itself is never written out";
}

TEST(WebFolderCheck, TheServerServesAFolderWithoutItsToken) {
    TempDir root;
    // Another deployment's token in the bundle, or no token at all on the server: nothing leaks.
    std::string web = bundle(root, "const s={invite:\"Other_Token_of_another_server_00\"};");
    ServerProcess with_token({"--web", web, "--invite", kToken});
    EXPECT_EQ(get(with_token.base() + "/assets/index-a1.js").body, "const s={invite:\"Other_Token_of_another_server_00\"};");
    TempDir other;
    ServerProcess without_token({"--web", bundle(other, "const s={invite:\"" + kToken + "\"};")});
    EXPECT_EQ(get(without_token.base() + "/").status, 200);
}

}  // namespace
}  // namespace brisel::test
