// brisel-server: the server every Brisel client relies on.
#include <cstdio>
#include <string>

#include "app.hpp"
#include "config.hpp"
#include "net/server.hpp"
#include "password.hpp"

int main(int argc, char** argv) {
    brisel::Config cfg;
    if (auto err = brisel::parse_config(argc, argv, cfg)) {
        if (*err == "help") {
            std::fputs(brisel::usage_text().c_str(), stdout);
            return 0;
        }
        std::fprintf(stderr, "[server] %s\n%s", err->c_str(), brisel::usage_text().c_str());
        return 2;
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
