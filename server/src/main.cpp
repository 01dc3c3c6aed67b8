// brisel-server: the server every Brisel client relies on.
#include <malloc.h>

#include <cstdio>
#include <string>

#include "app.hpp"
#include "config.hpp"
#include "net/server.hpp"
#include "password.hpp"
#include "web_folder_check.hpp"

// Answers are built on one thread and freed on another, in bursts (a group of messages at a
// time): with the allocator's default of handing freed memory back to the system at 128 KiB,
// every burst cost an madvise and a TLB flush of every core, a third of the server's time under
// a message load. Freed memory is kept up to 64 MiB; blocks up to 4 MiB come from the heap.
static void keep_freed_memory() {
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
}

int main(int argc, char** argv) {
    keep_freed_memory();
    brisel::Config cfg;
    if (auto err = brisel::parse_config(argc, argv, cfg)) {
        if (*err == "help") {
            std::fputs(brisel::usage_text().c_str(), stdout);
            return 0;
        }
        std::fprintf(stderr, "[server] %s\n%s", err->c_str(), brisel::usage_text().c_str());
        return 2;
    }
    if (auto leaked = brisel::find_file_containing(cfg.web_dir, cfg.invite)) {
        std::fprintf(stderr,
                     "[server] refusing to serve the web folder %s: %s contains the invite token, and that folder "
                     "is served to anyone who reaches the server. Serve the browser bundle instead "
                     "(tools/build-web DIR browser), which carries no token.\n",
                     cfg.web_dir.c_str(), leaked->c_str());
        return 1;
    }
    if (!brisel::password_init()) {
        std::fprintf(stderr, "[server] cannot initialise libsodium\n");
        return 1;
    }
    brisel::App app(cfg);
    if (auto err = app.open()) {
        std::fprintf(stderr, "[server] cannot open data folder %s: %s\n", cfg.data_dir.c_str(), err->c_str());
        return 1;
    }
    return brisel::run_server(app);
}
