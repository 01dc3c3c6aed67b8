#include "net/server.hpp"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "net/beast.hpp"
#include "net/event_loops.hpp"
#include "net/listener.hpp"
#include "net/session_registry.hpp"

namespace brisel {

int run_server(App& app) {
    const int threads = app.cfg.threads > 0 ? app.cfg.threads : std::max(1u, std::thread::hardware_concurrency());
    // One event loop per thread, each connection kept on one of them: a single loop shared by
    // threads hands every readiness event through one lock and wakes threads for each other.
    std::vector<std::unique_ptr<net::io_context>> contexts;
    std::vector<net::io_context*> loops;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keep_running;
    for (int i = 0; i < threads; ++i) {
        contexts.push_back(std::make_unique<net::io_context>(1));
        loops.push_back(contexts.back().get());
        keep_running.push_back(net::make_work_guard(*contexts.back()));
    }
    net::io_context& ioc = *contexts.front();
    SessionRegistry registry;

    beast::error_code ec;
    auto address = net::ip::make_address(app.cfg.listen_host, ec);
    if (ec) {
        std::fprintf(stderr, "[server] invalid listen address %s\n", app.cfg.listen_host.c_str());
        return 2;
    }
    EventLoops event_loops(loops);
    auto listener = std::make_shared<Listener>(ioc, event_loops, app, registry);
    if (auto err = listener->listen(tcp::endpoint(address, app.cfg.listen_port))) {
        std::fprintf(stderr, "[server] cannot listen on %s:%u: %s\n", app.cfg.listen_host.c_str(),
                     static_cast<unsigned>(app.cfg.listen_port), err->c_str());
        return 1;
    }
    auto bound = listener->local_endpoint();
    std::fprintf(stderr, "[server] listening on %s:%u, data in %s%s\n", bound.address().to_string().c_str(),
                 static_cast<unsigned>(bound.port()), app.cfg.data_dir.c_str(),
                 app.cfg.invite.empty() ? "" : ", invite required");
    listener->start();

    // Expired live entries go even from mailboxes nobody reads again, so their memory returns.
    net::steady_timer sweep_timer(ioc);
    std::function<void()> sweep_live = [&] {
        sweep_timer.expires_after(std::chrono::seconds(1));
        sweep_timer.async_wait([&](beast::error_code e) {
            if (e || app.stopping) return;
            app.sweep_live();
            sweep_live();
        });
    };
    sweep_live();

    net::signal_set signals(ioc, SIGINT, SIGTERM);
    net::steady_timer drain_timer(ioc);
    std::chrono::steady_clock::time_point deadline;
    std::function<void()> wait_drained = [&] {
        if (registry.size() == 0 || std::chrono::steady_clock::now() >= deadline) {
            if (registry.size() != 0) std::fprintf(stderr, "[server] grace period over; closing %zu connection(s)\n", registry.size());
            for (auto& c : contexts) c->stop();
            return;
        }
        drain_timer.expires_after(std::chrono::milliseconds(20));
        drain_timer.async_wait([&](beast::error_code) { wait_drained(); });
    };
    signals.async_wait([&](beast::error_code e, int sig) {
        if (e) return;
        std::fprintf(stderr, "[server] signal %d: shutting down\n", sig);
        app.stopping = true;
        sweep_timer.cancel();
        listener->stop();
        registry.shutdown_all();
        deadline = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(app.cfg.shutdown_grace));
        wait_drained();
    });

    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) pool.emplace_back([c = contexts[i].get()] { c->run(); });
    ioc.run();
    for (auto& t : pool) t.join();
    app.close();
    std::fprintf(stderr, "[server] stopped\n");
    return 0;
}

}  // namespace brisel
