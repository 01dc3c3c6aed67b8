// N signed-in clients at the web content's polling plan against one brisel-server, stepping N
// up until p99 reaches 50 ms, side by side with the anchor server (the one before this work)
// on the same data and the same generator. Then every endpoint of the plan alone, closed-loop.
// Each step also prints p99 per endpoint, this generator's own CPU share and the machine's load
// average: the generator and other programs share the server's cores.
//
// Each client has one friend (clients 2k and 2k+1), an open conversation with them, and one
// keep-alive connection. Its loops are chained like the web content's: the next round of a
// loop is due its interval after the previous answer arrived.
//   heartbeat 15 s; friend list, incoming and outgoing requests 5 s each; open conversation
//   1500 ms; its typing and read state 1200 ms; all conversations (unread counts) 2500 ms;
//   a message a minute.
//
// Accounts are made once, straight through the server's own stores (an Argon2id hash per
// account over HTTP would cost minutes), into a template data folder kept between runs;
// every step starts its server on a fresh copy, so conversations never grow across steps.
// Each account gets a session once (through the store as well), kept with the template and
// sent as "X-Brisel-Session" on every request.
//
//   brisel-bench-server-load --work DIR [--server BIN] [--anchor BIN] [--start N] [--step N]
//                            [--max N] [--seconds S] [--alone-seconds S] [--alone-connections N]
//                            [--only LABEL]   (that endpoint alone, no step-up)
//                            [--anchor-keeps-indexes 1]   (the anchor is a build of today's schema)
//   brisel-bench-server-load --work DIR --max N --copy-to DATA       (a data folder to start a server on)
//   brisel-bench-server-load --work DIR --port P --pid PID --start N  (N clients against that server)
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "app.hpp"
#include "bench_support.hpp"
#include "password.hpp"
#include "server_process.hpp"
#include "text.hpp"

using namespace brisel;
using namespace brisel::bench;
namespace fs = std::filesystem;

namespace {

struct Options {
    std::string work, server = BRISEL_SERVER_BINARY, anchor;
    int start = 500, step = 500, max = 5000;
    double seconds = 15, warmup = 5, alone_seconds = 5;
    int alone_connections = 32;
    // Only this endpoint alone (a label of the plan, e.g. "message"), without the step-up.
    std::string only;
    // The anchor is a current build with every index of today's schema: its copy keeps them.
    bool anchor_keeps_indexes = false;
    double p99_limit_ms = 50;
    // A server started by someone else (to watch it with a profiler): only the plan at --start
    // clients is run against it, on a copy of the template made with --copy-to beforehand.
    int port = 0, pid = 0;
    std::string copy_to;
};

std::string name_of(int i) {
    // Names are letters only: "ua", "ub", ... then longer ones.
    std::string s;
    int n = i;
    do {
        s.insert(s.begin(), static_cast<char>('a' + n % 26));
        n /= 26;
    } while (n > 0);
    return "load" + s;
}
int friend_of(int i) { return i ^ 1; }
std::string room_of_pair(int i) {
    std::string a = name_of(i), b = name_of(friend_of(i));
    return "dm-" + std::min(a, b) + "-" + std::max(a, b);
}

// ---- the template data folder -----------------------------------------------------------

void seed_template(const std::string& dir, int clients) {
    const std::string stamp = dir + "/bench-clients";
    {
        std::ifstream in(stamp);
        int have = 0;
        if (in >> have && have >= clients) return;
    }
    fs::remove_all(dir);
    std::printf("making %d accounts in %s (once)\n", clients, dir.c_str());
    if (!password_init()) throw std::runtime_error("libsodium");
    const std::string hash = hash_password("bench").value();  // one hash serves every account
    Config cfg;
    cfg.data_dir = dir;
    cfg.sync_full = false;
    App app(cfg);
    if (auto err = app.open()) throw std::runtime_error(*err);
    for (int i = 0; i < clients; ++i) app.accounts.create_user(name_of(i), name_of(i), "user", hash);
    for (int i = 0; i < clients; i += 2) {
        app.accounts.request(name_of(i), name_of(i + 1));
        app.accounts.respond(name_of(i), name_of(i + 1), true);
        // A conversation with some history, read whole by every poll of it.
        for (int m = 0; m < 20; ++m)
            app.chat.add(room_of_pair(i), name_of(i + (m & 1)), "message number " + std::to_string(m) + " of the history",
                         std::nullopt, std::nullopt, "12:00");
        app.chat.mark_read(room_of_pair(i), name_of(i), 20);
        app.chat.mark_read(room_of_pair(i), name_of(i + 1), 20);
    }
    // A few requests nobody answered, so the request lists are not all empty.
    for (int i = 0; i + 3 < clients; i += 16) app.accounts.request(name_of(i), name_of(i + 3));
    app.close();
    std::ofstream(stamp) << clients << "\n";
}

// Indexes the anchor never made must not help it: its copy drops them.
void drop_new_indexes(const std::string& db_path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(db_path.c_str(), &db) == SQLITE_OK)
        sqlite3_exec(db, "DROP INDEX IF EXISTS friendships_b", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

std::string fresh_copy(const Options& o, const std::string& label, bool anchor) {
    const std::string dir = o.work + "/run-" + label;
    fs::remove_all(dir);
    fs::copy(o.work + "/template", dir, fs::copy_options::recursive);
    if (anchor && !o.anchor_keeps_indexes) drop_new_indexes(dir + "/brisel.db");
    return dir;
}

// ---- the simulated clients --------------------------------------------------------------

struct Task {
    const char* label;
    http::verb method;
    std::string target;
    std::string body;
    int interval_ms;
};

struct Stats {
    std::vector<float> latency_ms;
    std::map<std::string, std::vector<float>> by_label;  // the same samples, per endpoint
    std::uint64_t errors = 0;
    std::map<std::string, std::uint64_t> error_kinds;
    void error(const std::string& kind) {
        ++errors;
        ++error_kinds[kind];
    }
};

class Client : public std::enable_shared_from_this<Client> {
public:
    Client(net::io_context& ioc, int port, int index, std::string session, Stats& stats, std::atomic<bool>& measuring)
        : ioc_(ioc), stream_(ioc), port_(port), index_(index), session_(std::move(session)), stats_(stats),
          measuring_(measuring) {}

    void start(std::mt19937& rng, std::vector<Task> tasks) {
        tasks_ = std::move(tasks);
        timers_.reserve(tasks_.size());
        for (std::size_t t = 0; t < tasks_.size(); ++t) timers_.emplace_back(std::make_unique<net::steady_timer>(ioc_));
        stream_.async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)),
                              [self = shared_from_this(), &rng](beast::error_code ec) {
                                  if (ec) {
                                      self->stats_.error("connect: " + ec.message());
                                      return;
                                  }
                                  beast::error_code ignored;
                                  self->stream_.socket().set_option(tcp::no_delay(true), ignored);
                                  for (std::size_t t = 0; t < self->tasks_.size(); ++t) {
                                      // Clients start at random points of each loop, as real ones do.
                                      const int interval = self->tasks_[t].interval_ms;
                                      std::uniform_int_distribution<int> phase(0, std::max(0, interval - 1));
                                      self->schedule(t, interval > 0 ? phase(rng) : 0);
                                  }
                              });
    }
    void stop() {
        stopped_ = true;
        for (auto& t : timers_) t->cancel();
        beast::error_code ignored;
        stream_.socket().close(ignored);
    }

private:
    void schedule(std::size_t t, int delay_ms) {
        timers_[t]->expires_after(std::chrono::milliseconds(delay_ms));
        timers_[t]->async_wait([self = shared_from_this(), t](beast::error_code ec) {
            if (ec || self->stopped_) return;
            self->queue_.push_back(t);
            if (!self->busy_) self->send_next();
        });
    }

    void send_next() {
        if (queue_.empty() || stopped_) return;
        busy_ = true;
        current_ = queue_.front();
        queue_.erase(queue_.begin());
        const Task& task = tasks_[current_];
        req_ = {};
        req_.method(task.method);
        req_.target(task.target);
        req_.version(11);
        req_.set(http::field::host, "127.0.0.1");
        if (!session_.empty()) req_.set("X-Brisel-Session", session_);
        if (task.method == http::verb::post) {
            req_.set(http::field::content_type, "application/json");
            req_.body() = task.body;
        }
        req_.prepare_payload();
        sent_ = Clock::now();
        http::async_write(stream_, req_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->fail("write: " + ec.message());
            self->res_.emplace();
            self->res_->body_limit(64u << 20);
            http::async_read(self->stream_, self->buffer_, *self->res_,
                             [self](beast::error_code ec, std::size_t) { self->on_answer(ec); });
        });
    }

    void on_answer(beast::error_code ec) {
        if (ec) return fail("read: " + ec.message());
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent_).count();
        const unsigned status = res_->get().result_int();
        if (measuring_) {
            stats_.latency_ms.push_back(static_cast<float>(ms));
            stats_.by_label[tasks_[current_].label].push_back(static_cast<float>(ms));
            if (status != 200) stats_.error(std::string(tasks_[current_].label) + " " + std::to_string(status));
        }
        busy_ = false;
        schedule(current_, tasks_[current_].interval_ms);
        send_next();
    }

    void fail(const std::string& kind) {
        if (stopped_) return;
        if (measuring_) stats_.error(kind);
        stopped_ = true;  // a client whose connection broke stops; counted as an error
    }

    net::io_context& ioc_;
    beast::tcp_stream stream_;
    int port_, index_;
    std::string session_;
    Stats& stats_;
    std::atomic<bool>& measuring_;
    std::vector<Task> tasks_;
    std::vector<std::unique_ptr<net::steady_timer>> timers_;
    std::vector<std::size_t> queue_;
    bool busy_ = false, stopped_ = false;
    std::size_t current_ = 0;
    Clock::time_point sent_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> req_;
    std::optional<http::response_parser<http::string_body>> res_;
};

std::vector<Task> plan_for(int i) {
    const std::string me = name_of(i), room = room_of_pair(i);
    return {
        {"heartbeat", http::verb::post, "/friends/heartbeat", R"({"name":")" + me + R"(","avatar":"fox"})", 15000},
        {"friends", http::verb::get, "/friends/list/" + me, "", 5000},
        {"incoming", http::verb::get, "/friends/requests/" + me + "?direction=incoming", "", 5000},
        {"outgoing", http::verb::get, "/friends/requests/" + me + "?direction=outgoing", "", 5000},
        {"conversation", http::verb::get, "/chat/" + room + "?after=0", "", 1500},
        {"presence", http::verb::get, "/chat/" + room + "/presence?name=" + me, "", 1200},
        {"unread", http::verb::get, "/chat/" + room + "?after=0", "", 2500},
        {"message", http::verb::post, "/chat/" + room, R"({"name":")" + me + R"(","text":"ping from the load"})", 60000},
    };
}

double plan_rate_per_client() { return 1000.0 / 15000 + 3 * 1000.0 / 5000 + 1000.0 / 1500 + 1000.0 / 1200 + 1000.0 / 2500 + 1000.0 / 60000; }

long rss_kib(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

struct StepResult {
    int clients;
    double per_second, p50, p99, cpu_percent;
    long rss_mib;
    std::uint64_t errors;
    std::string first_error;
    double generator_cpu_percent = 0;  // this program's own share: it runs on the same cores
    std::string p99_by_label;
};

std::vector<std::string> load_sessions(const std::string& dir) {
    std::vector<std::string> out;
    std::ifstream in(dir + "/bench-sessions");
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// One session per account, opened straight through the server's own store (as the template's
// accounts are made): signing thousands in over HTTP costs an Argon2id check each, minutes on
// this machine. Kept with the template; the anchor ignores the header it does not know.
void ensure_sessions(const Options& o, int clients) {
    const std::string dir = o.work + "/template";
    if (static_cast<int>(load_sessions(dir).size()) >= clients) return;
    Config cfg;
    cfg.data_dir = dir;
    cfg.sync_full = false;
    App app(cfg);
    if (auto err = app.open()) throw std::runtime_error(*err);
    std::vector<std::string> sessions;
    for (int i = 0; i < clients; ++i) sessions.push_back(app.sessions.open(name_of(i), now_seconds()));
    app.close();
    std::ofstream out(dir + "/bench-sessions");
    for (const auto& s : sessions) out << s << "\n";
}

// N clients at the plan against the server at `port` (process `pid`), measured after the warm-up.
StepResult run_clients(const Options& o, int port, pid_t pid, const std::vector<std::string>& sessions, int clients) {
    net::io_context ioc(1);
    Stats stats;
    stats.latency_ms.reserve(static_cast<std::size_t>(clients * plan_rate_per_client() * (o.seconds + 2)));
    std::atomic<bool> measuring{false};
    std::mt19937 rng(7);
    std::vector<std::shared_ptr<Client>> all;
    for (int i = 0; i < clients; ++i) {
        auto c = std::make_shared<Client>(ioc, port, i, i < static_cast<int>(sessions.size()) ? sessions[i] : "",
                                          stats, measuring);
        c->start(rng, plan_for(i));
        all.push_back(std::move(c));
    }
    std::thread loop([&] { ioc.run(); });
    std::this_thread::sleep_for(std::chrono::duration<double>(o.warmup));
    const double cpu0 = cpu_seconds(pid), own0 = cpu_seconds(::getpid());
    const auto t0 = Clock::now();
    measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
    measuring = false;
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = cpu_seconds(pid) - cpu0, own = cpu_seconds(::getpid()) - own0;
    const long rss = rss_kib(pid);
    net::post(ioc, [&] {
        for (auto& c : all) c->stop();
    });
    loop.join();
    StepResult r{clients, 0, 0, 0, 0, rss / 1024, stats.errors, "", 0, ""};
    // The samples are written by the loop thread only, which has ended.
    r.per_second = static_cast<double>(stats.latency_ms.size()) / elapsed;
    std::vector<double> samples(stats.latency_ms.begin(), stats.latency_ms.end());
    r.p50 = percentile(samples, 0.5);
    r.p99 = percentile(samples, 0.99);
    r.cpu_percent = 100 * cpu / elapsed;
    r.generator_cpu_percent = 100 * own / elapsed;
    for (const auto& [label, ms] : stats.by_label) {
        char part[64];
        std::snprintf(part, sizeof part, "%s%s %.1f", r.p99_by_label.empty() ? "" : ", ", label.c_str(),
                      percentile(std::vector<double>(ms.begin(), ms.end()), 0.99));
        r.p99_by_label += part;
    }
    if (!stats.error_kinds.empty())
        r.first_error = stats.error_kinds.begin()->first + " x" + std::to_string(stats.error_kinds.begin()->second);
    return r;
}

StepResult run_step(const Options& o, const std::string& binary, bool anchor, int clients) {
    const std::string data = fresh_copy(o, anchor ? "anchor" : "server", anchor);
    StepResult r;
    {
        test::ServerProcess server({"--threads", "2"}, data, binary);
        r = run_clients(o, server.port(), server.pid(), load_sessions(data), clients);
    }
    fs::remove_all(data);
    return r;
}

// The machine's one-minute load average: other programs share these cores.
std::string load_average() {
    std::ifstream f("/proc/loadavg");
    std::string one;
    f >> one;
    return one;
}

bool held(const Options& o, const StepResult& r) {
    return r.p99 < o.p99_limit_ms && r.errors * 1000 <= static_cast<std::uint64_t>(r.per_second * o.seconds);
}

void print_step(const Options& o, const char* label, const StepResult& r) {
    std::printf("  %-7s %5d clients  %8.0f req/s  p50 %6.2f ms  p99 %7.2f ms  server CPU %5.1f %%  RSS %4ld MiB"
                "  generator CPU %5.1f %%  errors %llu%s%s  %s\n"
                "          p99 by endpoint (ms): %s; load average %s\n",
                label, r.clients, r.per_second, r.p50, r.p99, r.cpu_percent, r.rss_mib, r.generator_cpu_percent,
                static_cast<unsigned long long>(r.errors), r.first_error.empty() ? "" : " first: ", r.first_error.c_str(),
                held(o, r) ? "held" : "NOT held", r.p99_by_label.c_str(), load_average().c_str());
    std::fflush(stdout);
}

// Steps the client count up; at each count the server and the anchor run one after the other,
// so a change in the machine's other load hits both alike. Stops once neither holds; answers
// the largest count each held.
std::pair<int, int> find_capacity(const Options& o) {
    int server_held = 0, anchor_held = 0;
    bool server_on = true, anchor_on = !o.anchor.empty();
    for (int n = o.start; n <= o.max && (server_on || anchor_on); n += o.step) {
        if (server_on) {
            auto r = run_step(o, o.server, false, n);
            print_step(o, "server", r);
            if (held(o, r)) server_held = n; else server_on = false;
        }
        if (anchor_on) {
            auto r = run_step(o, o.anchor, true, n);
            print_step(o, "anchor", r);
            if (held(o, r)) anchor_held = n; else anchor_on = false;
        }
    }
    return {server_held, anchor_held};
}

// ---- every endpoint alone, closed-loop ----------------------------------------------------

struct AloneResult {
    double per_second, p99;
    std::uint64_t errors;
};

// `connections` clients, each sending its next request as soon as the last one is answered.
AloneResult run_alone(const Options& o, int port, const std::vector<std::string>& sessions, std::size_t which_task,
                      int connections) {
    net::io_context ioc(1);
    Stats stats;
    std::atomic<bool> measuring{false};
    std::mt19937 rng(7);
    std::vector<std::shared_ptr<Client>> all;
    for (int k = 0; k < connections; ++k) {
        const int i = 2 * k;  // one side of each pair, so writes spread over rooms
        Task task = plan_for(i)[which_task];
        task.interval_ms = 0;
        auto c = std::make_shared<Client>(ioc, port, i, i < static_cast<int>(sessions.size()) ? sessions[i] : "",
                                          stats, measuring);
        c->start(rng, {task});
        all.push_back(std::move(c));
    }
    std::thread loop([&] { ioc.run(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto t0 = Clock::now();
    measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(o.alone_seconds));
    measuring = false;
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    net::post(ioc, [&] {
        for (auto& c : all) c->stop();
    });
    loop.join();
    std::vector<double> samples(stats.latency_ms.begin(), stats.latency_ms.end());
    return {static_cast<double>(samples.size()) / elapsed, percentile(samples, 0.99), stats.errors};
}

// Both servers run side by side, idle but for the one being measured; each endpoint is
// measured on the server and then on the anchor.
void endpoints_alone(const Options& o, std::map<std::string, double>& server_rates,
                     std::map<std::string, double>& anchor_rates) {
    const std::string server_data = fresh_copy(o, "server", false);
    test::ServerProcess server({"--threads", "2"}, server_data, o.server);
    std::unique_ptr<test::ServerProcess> anchor;
    std::string anchor_data;
    if (!o.anchor.empty()) {
        anchor_data = fresh_copy(o, "anchor", true);
        anchor = std::make_unique<test::ServerProcess>(std::vector<std::string>{"--threads", "2"}, anchor_data, o.anchor);
    }
    const auto sessions = load_sessions(server_data);
    const auto tasks = plan_for(0);
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        if (tasks[k].label == std::string("unread")) continue;  // the same request as "conversation"
        if (!o.only.empty() && o.only != tasks[k].label) continue;
        auto r = run_alone(o, server.port(), sessions, k, o.alone_connections);
        server_rates[tasks[k].label] = r.per_second;
        std::printf("  server  %-13s %8.0f req/s  p99 %7.2f ms  errors %llu  (load average %s)\n", tasks[k].label,
                    r.per_second, r.p99, static_cast<unsigned long long>(r.errors), load_average().c_str());
        if (anchor) {
            auto a = run_alone(o, anchor->port(), sessions, k, o.alone_connections);
            anchor_rates[tasks[k].label] = a.per_second;
            std::printf("  anchor  %-13s %8.0f req/s  p99 %7.2f ms  errors %llu\n", tasks[k].label, a.per_second, a.p99,
                        static_cast<unsigned long long>(a.errors));
        }
        std::fflush(stdout);
    }
    anchor.reset();
    fs::remove_all(server_data);
    if (!anchor_data.empty()) fs::remove_all(anchor_data);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--work") o.work = v;
        else if (k == "--server") o.server = v;
        else if (k == "--anchor") o.anchor = v;
        else if (k == "--start") o.start = std::stoi(v);
        else if (k == "--step") o.step = std::stoi(v);
        else if (k == "--max") o.max = std::stoi(v);
        else if (k == "--seconds") o.seconds = std::stod(v);
        else if (k == "--warmup") o.warmup = std::stod(v);
        else if (k == "--alone-seconds") o.alone_seconds = std::stod(v);
        else if (k == "--alone-connections") o.alone_connections = std::stoi(v);
        else if (k == "--port") o.port = std::stoi(v);
        else if (k == "--pid") o.pid = std::stoi(v);
        else if (k == "--copy-to") o.copy_to = v;
        else if (k == "--only") o.only = v;
        else if (k == "--anchor-keeps-indexes") o.anchor_keeps_indexes = v == "1";
        else throw std::runtime_error("unknown option " + k);
    }
    if (o.work.empty()) throw std::runtime_error("--work DIR is required");
    return o;
}

}  // namespace

int main(int argc, char** argv) try {
    Options o = parse(argc, argv);
    rlimit files{65536, 65536};
    ::setrlimit(RLIMIT_NOFILE, &files);  // the clients' sockets, and the servers inherit it
    fs::create_directories(o.work);
    const int accounts = (o.max + 1) / 2 * 2;  // whole pairs of friends
    seed_template(o.work + "/template", accounts);
    ensure_sessions(o, accounts);
    if (!o.copy_to.empty()) {
        fs::remove_all(o.copy_to);
        fs::copy(o.work + "/template", o.copy_to, fs::copy_options::recursive);
        return 0;
    }
    if (o.port > 0) {
        print_step(o, "given", run_clients(o, o.port, o.pid, load_sessions(o.work + "/template"), o.start));
        return 0;
    }
    std::printf("polling plan: %.2f requests/s per client; step %d..%d by %d, %.0f s measured after %.0f s warm-up;"
                " held = p99 < %.0f ms and errors <= 0.1 %%\n",
                plan_rate_per_client(), o.start, o.max, o.step, o.seconds, o.warmup, o.p99_limit_ms);
    std::fflush(stdout);

    std::map<std::string, double> alone_server, alone_anchor;
    std::printf("every endpoint alone, %d connections closed-loop, %.0f s each:\n", o.alone_connections, o.alone_seconds);
    endpoints_alone(o, alone_server, alone_anchor);

    if (alone_server.empty()) throw std::runtime_error("no endpoint of the plan is called " + o.only);
    std::pair<int, int> capacity{0, 0};
    if (o.only.empty()) {
        std::printf("clients at the polling plan:\n");
        capacity = find_capacity(o);
    }
    const auto [server_held, anchor_held] = capacity;

    std::printf("summary:");
    if (o.only.empty()) {
        std::printf(" server held %d clients", server_held);
        if (!o.anchor.empty())
            std::printf(", anchor held %d (ratio %.2fx)", anchor_held,
                        anchor_held > 0 ? static_cast<double>(server_held) / anchor_held : 0.0);
    }
    std::printf("\n");
    double slowest = 1e18;
    std::string slowest_name;
    for (const auto& [name, rate] : alone_server) {
        if (rate < slowest) slowest = rate, slowest_name = name;
        if (!o.anchor.empty())
            std::printf("  alone %-13s server %8.0f req/s  anchor %8.0f req/s  (%.2fx)\n", name.c_str(), rate,
                        alone_anchor[name], rate / std::max(1.0, alone_anchor[name]));
    }
    std::printf("  slowest endpoint alone: %s at %.0f req/s\n", slowest_name.c_str(), slowest);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "bench: %s\n", e.what());
    return 1;
}
