// Screen frame relay under its real load: 10 presenters each posting 1280x720 JPEG frames
// (quality 0.56, as the client encodes them) and waiting 33 ms after each answer, and 10
// viewers each fetching their presenter's newest frame and waiting 33 ms after each answer.
// Prints the frames per second posted and seen, how many of the posted frames the viewers
// got, answer times, and the server's CPU.
//   brisel-bench-screen-fanout [SERVER_BINARY] [SECONDS] [PAIRS]   (SERVER_THREADS, default 2)
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "bench_support.hpp"
#include "server_process.hpp"

using namespace brisel;
using namespace brisel::bench;

namespace {

// A game-like picture: a sky gradient, a ground band, moving blocks and fine texture, so the
// JPEG comes out the size a real screen does (not a flat colour that compresses to nothing).
std::string make_frame(int variant) {
    const int w = 1280, h = 720;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    std::uint32_t noise = 2463534242u + static_cast<std::uint32_t>(variant);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
            const int grain = static_cast<int>(noise % 24);
            int r, g, b;
            if (y < h * 2 / 3) {
                r = 40 + y / 6, g = 90 + y / 5, b = 200 - y / 8;
            } else {
                r = 60 + (x / 7 + y / 5) % 40, g = 120 + (x * y / 97) % 50, b = 40;
            }
            const int bx = (x + variant * 23) % 220, by = (y + variant * 11) % 160;
            if (bx < 90 && by < 60) r = 220 - bx, g = 60 + by, b = 60;
            guchar* p = pixels + y * stride + x * 3;
            p[0] = static_cast<guchar>(std::min(255, r + grain));
            p[1] = static_cast<guchar>(std::min(255, g + grain));
            p[2] = static_cast<guchar>(std::min(255, b + grain));
        }
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", &error, "quality", "56", nullptr)) {
        std::fprintf(stderr, "bench: cannot encode a JPEG: %s\n", error ? error->message : "unknown error");
        std::exit(1);
    }
    std::string jpeg(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return jpeg;
}

struct Side {
    std::atomic<long> count{0};  // posts answered, or new frames seen
    std::atomic<long> answers{0};
    std::mutex mutex;
    std::vector<double> answer_ms;
};

std::atomic<bool> measuring{false}, stopping{false};

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void present(int port, std::string target, std::string session, const std::vector<std::string>& frames, Side& side) {
    HttpConnection c(port);
    for (std::size_t i = 0; !stopping; ++i) {
        auto t = Clock::now();
        auto res = c.request(http::verb::post, target, frames[i % frames.size()], "image/jpeg", session);
        if (res.result_int() / 100 != 2) {
            std::fprintf(stderr, "bench: a frame post answered %d: %s\n", res.result_int(), res.body().c_str());
            std::exit(1);
        }
        if (measuring) {
            side.count++;
            side.answers++;
            std::lock_guard lock(side.mutex);
            side.answer_ms.push_back(ms_since(t));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
}

void view(int port, std::string target, std::string session, const std::set<std::size_t>& sizes, Side& side) {
    HttpConnection c(port);
    std::string shown;
    while (!stopping) {
        auto t = Clock::now();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
        auto res = c.request(http::verb::get, target + "?t=" + std::to_string(ms.count()), "", "", session);
        const double took = ms_since(t);
        if (res.result_int() == 200) {
            if (!sizes.count(res.body().size())) {
                std::fprintf(stderr, "bench: a viewer got %zu bytes, not a posted frame\n", res.body().size());
                std::exit(1);
            }
            std::string tag(res["X-Brisel-Frame"]);
            if (measuring && tag != shown) side.count++;
            shown = tag;
        }
        if (measuring) {
            side.answers++;
            std::lock_guard lock(side.mutex);
            side.answer_ms.push_back(took);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string binary = argc > 1 && argv[1][0] ? argv[1] : BRISEL_SERVER_BINARY;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
    const int pairs = std::min(26, argc > 3 ? std::atoi(argv[3]) : 10);
    const char* threads = std::getenv("SERVER_THREADS");

    std::vector<std::string> frames;
    std::set<std::size_t> sizes;
    for (int v = 0; v < 8; ++v) {
        frames.push_back(make_frame(v));
        sizes.insert(frames.back().size());
    }
    double mean_kib = 0;
    for (auto& f : frames) mean_kib += static_cast<double>(f.size()) / 1024 / static_cast<double>(frames.size());

    test::ServerProcess server({"--threads", threads ? threads : "2"}, "", binary);
    std::vector<std::string> targets;
    for (int i = 0; i < pairs; ++i) {
        std::string letter(1, static_cast<char>('a' + i));
        std::string presenter = "presenter" + letter, viewer = "viewer" + letter;
        targets.push_back("/screen/" + make_friends(server.port(), presenter, viewer) + "/" + presenter);
    }

    std::vector<std::unique_ptr<Side>> presenters, viewers;
    std::vector<std::thread> clients;
    for (int i = 0; i < pairs; ++i) {
        presenters.push_back(std::make_unique<Side>());
        viewers.push_back(std::make_unique<Side>());
        std::string letter(1, static_cast<char>('a' + i));
        clients.emplace_back(present, server.port(), targets[i], session_of("presenter" + letter), std::cref(frames),
                             std::ref(*presenters.back()));
        clients.emplace_back(view, server.port(), targets[i], session_of("viewer" + letter), std::cref(sizes),
                             std::ref(*viewers.back()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // every pair running
    const double server_cpu0 = cpu_seconds(server.pid()), own_cpu0 = cpu_seconds(::getpid());
    const auto start = Clock::now();
    measuring = true;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    measuring = false;
    const double window = std::chrono::duration<double>(Clock::now() - start).count();
    const double server_cpu = cpu_seconds(server.pid()) - server_cpu0, own_cpu = cpu_seconds(::getpid()) - own_cpu0;
    stopping = true;
    for (auto& t : clients) t.join();

    auto per_second = [&](const std::vector<std::unique_ptr<Side>>& sides, double& low, double& total) {
        low = 1e9, total = 0;
        for (auto& s : sides) {
            double f = static_cast<double>(s->count) / window;
            low = std::min(low, f);
            total += f;
        }
    };
    auto answer_times = [](const std::vector<std::unique_ptr<Side>>& sides) {
        std::vector<double> all;
        for (auto& s : sides) all.insert(all.end(), s->answer_ms.begin(), s->answer_ms.end());
        return all;
    };
    double posted_low, posted, seen_low, seen;
    per_second(presenters, posted_low, posted);
    per_second(viewers, seen_low, seen);
    long gets = 0;
    for (auto& v : viewers) gets += v->answers;
    auto post_ms = answer_times(presenters), get_ms = answer_times(viewers);

    std::printf("screen relay: %d presenters -> %d viewers, 1280x720 JPEG q56 (%.0f KiB average), %d s, server %s threads\n",
                pairs, pairs, mean_kib, seconds, threads ? threads : "2");
    std::printf("  posted  %6.1f frames/s in all, %5.1f per presenter (lowest %5.1f); POST answer p50 %.2f ms p99 %.2f ms\n",
                posted, posted / pairs, posted_low, percentile(post_ms, 0.5), percentile(post_ms, 0.99));
    std::printf("  seen    %6.1f new frames/s in all, %5.1f per viewer (lowest %5.1f); GET answer p50 %.2f ms p99 %.2f ms\n",
                seen, seen / pairs, seen_low, percentile(get_ms, 0.5), percentile(get_ms, 0.99));
    std::printf("  held    %5.1f %% of posted frames reached their viewer (%.0f GETs/s, %.1f MiB/s out)\n",
                100 * seen / posted, gets / window, gets / window * mean_kib / 1024);
    std::printf("  pace    each side at most 1000 / (33 + answer ms) = %.1f frames/s with these answer times\n",
                1000 / (33 + percentile(post_ms, 0.5)));
    std::printf("  CPU     server %.1f %% of one core; the %d client threads %.1f %%\n", 100 * server_cpu / window,
                2 * pairs, 100 * own_cpu / window);
    return 0;
}
