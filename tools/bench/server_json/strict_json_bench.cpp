// The server's strict JSON reader beside two anchors measured in the same run:
//  - nlohmann::json::parse (unordered objects, a tree map: no quadratic inserts) — the cost of
//    plain parsing, which the strict reader should match within a small factor;
//  - ordered_json::parse, the reader the server used before, on the same kind of body.
// Bodies: a 1 MiB object of ~130k keys (the hostile case), the same refused at the default
// member bound, and a batch of 128 control events (the hot path).
//   brisel-bench-strict-json [ROUNDS]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "strict_json.hpp"

namespace {

// CPU time of this thread: on a shared, loaded machine wall time mostly measures the others.
double cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double median_ms(int rounds, const std::function<void()>& f) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const double start = cpu_ms();
        f();
        ms.push_back(cpu_ms() - start);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// A distinct short key per number (letters only), so that 1 MiB holds about 130 thousand members.
std::string short_key(int i) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string k;
    do {
        k += letters[i % 52];
        i /= 52;
    } while (i > 0);
    return k;
}

std::string many_keys(std::size_t bytes) {
    std::string body = "{";
    for (int i = 0; body.size() < bytes - 16; ++i) body += (i ? "," : "") + std::string("\"") + short_key(i) + "\":1";
    return body + "}";
}

std::string control_batch() {
    std::string events;
    for (int i = 0; i < 128; ++i)
        events += (i ? "," : "") + std::string(R"({"kind":"move","x":0.)") + std::to_string(100 + i) +
                  R"(,"y":0.5,"buttons":0,"t":)" + std::to_string(1700000000000LL + i) + "}";
    return R"({"from":"alice","events":[)" + events + "]}";
}

void row(const char* what, double strict_ms, const char* anchor, double anchor_ms) {
    std::printf("%-44s strict %9.3f ms   %-22s %9.3f ms   ratio %.2f  (CPU time, median)\n", what, strict_ms, anchor, anchor_ms,
                strict_ms / anchor_ms);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
    const std::string big = many_keys(1u << 20);
    const std::string batch = control_batch();
    const brisel::JsonLimits lifted{64, 1000000}, defaults{};
    std::size_t sink = 0;

    {
        auto probe = brisel::parse_strict_json(big, lifted);
        std::printf("1 MiB body: %zu bytes, %zu keys\n", big.size(), probe.value.size());
    }
    double strict_big = median_ms(rounds, [&] { sink += brisel::parse_strict_json(big, lifted).value.size(); });
    double plain_big = median_ms(rounds, [&] { sink += nlohmann::json::parse(big).size(); });
    row("1 MiB, ~130k keys, bound lifted", strict_big, "json::parse", plain_big);

    double refused = median_ms(rounds, [&] { sink += static_cast<std::size_t>(brisel::parse_strict_json(big, defaults).fault); });
    row("1 MiB, ~130k keys, refused at 1000 members", refused, "json::parse", plain_big);

    // The former reader is quadratic in the keys of one object: measured on 1/8 of the body
    // (it takes tens of seconds on all of it), beside the strict reader on the same 1/8.
    const std::string eighth = many_keys((1u << 20) / 8);
    double strict_eighth = median_ms(3, [&] { sink += brisel::parse_strict_json(eighth, lifted).value.size(); });
    double ordered_eighth = median_ms(3, [&] { sink += nlohmann::ordered_json::parse(eighth).size(); });
    row("128 KiB, ~16k keys, bound lifted", strict_eighth, "ordered_json::parse", ordered_eighth);

    const int batch_rounds = rounds * 200;
    double strict_batch = median_ms(batch_rounds, [&] { sink += brisel::parse_strict_json(batch, defaults).value.size(); });
    double ordered_batch = median_ms(batch_rounds, [&] { sink += nlohmann::ordered_json::parse(batch).size(); });
    row("control batch, 128 events", strict_batch, "ordered_json::parse", ordered_batch);
    return sink == 0 ? 1 : 0;
}
