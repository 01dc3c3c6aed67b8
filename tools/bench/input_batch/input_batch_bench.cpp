// One full remote input batch (128 events in, 96 injected after collapsing runs of moves) through
// the command dispatcher, into the recording sink and into XTest. Prints the median time per
// batch beside the 4 ms send window of the watching side, and beside an anchor measured in the
// same run: the batch's records handed straight to the same sink (no JSON, no dispatch), which is
// what the platform itself costs.
//   brisel-bench-input-batch [ROUNDS]
#include "native/bridge/command_table.hpp"
#include "native/input/event_records.hpp"
#include "native/input/injection.hpp"
#include "native/input/linux/xtest_sink.hpp"
#include "native/input/recording_sink.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kSendWindowMs = 4.0;

// 32 groups of four: two moves (collapsed into one) and two events that inject. The groups
// rotate through key presses, clicks and wheel turns so every record form is exercised.
std::string fullBatch() {
  std::string events;
  auto add = [&](const std::string& e) { events += (events.empty() ? "" : ",") + e; };
  for (int g = 0; g < 32; ++g) {
    double x = (g % 8) / 8.0 + 0.05, y = (g % 5) / 5.0 + 0.05;
    add(R"({"kind":"move","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + R"(,"id":1,"from":"ann"})");
    add(R"({"kind":"move","x":)" + std::to_string(x + 0.01) + R"(,"y":)" + std::to_string(y + 0.01) + "}");
    switch (g % 4) {
      case 0:
        add(R"({"kind":"key","code":"KeyA","key":"a","state":"down"})");
        add(R"({"kind":"key","code":"KeyA","key":"a","state":"up"})");
        break;
      case 1:
        add(R"({"kind":"down","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + R"(,"button":0})");
        add(R"({"kind":"up","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + R"(,"button":0})");
        break;
      case 2:
        add(R"({"kind":"wheel","dy":100})");
        add(R"({"kind":"wheel","dx":-40,"dy":-40})");
        break;
      default:
        add(R"({"kind":"key","code":"ShiftLeft","state":"down"})");
        add(R"({"kind":"key","code":"ShiftLeft","state":"up"})");
    }
  }
  return R"({"events":[)" + events + "]}";
}

struct Figures {
  double medianMs, p95Ms;
  std::string answer;
};

// The records one batch injects, in order.
std::vector<brisel::input::InputRecord> batchRecords(const std::string& args) {
  auto list = nlohmann::ordered_json::parse(args)["events"];
  std::vector<brisel::input::RemoteControlInput> events;
  for (const auto& e : list) events.push_back(*brisel::input::decodeRemoteControlInput(e, false).event);
  std::vector<brisel::input::InputRecord> records;
  for (const auto* event : brisel::input::planBatch(events))
    for (const auto& record : brisel::input::recordsFor(*event)) records.push_back(record);
  return records;
}

Figures summarize(std::vector<double> times, std::string answer) {
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[times.size() * 95 / 100], std::move(answer)};
}

// Rounds alternate between the dispatcher path and the anchor so both see the same machine load.
std::pair<Figures, Figures> measure(const std::shared_ptr<brisel::InputSink>& sink, const std::string& args,
                                    int rounds) {
  brisel::Services services;
  services.inputSink = sink;
  brisel::CallContext context{brisel::Injected{}, services};
  auto records = batchRecords(args);
  auto* recorder = dynamic_cast<brisel::input::RecordingSink*>(sink.get());
  std::vector<double> dispatched, direct;
  std::string answer;
  for (int i = 0; i < rounds + 5; ++i) {
    auto start = Clock::now();
    brisel::Answer a = brisel::dispatch("remote_control_input_batch", args, context);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    answer = a.ok() ? a.json().get<std::string>() : "error: " + a.errorText();
    if (recorder) recorder->clear();
    start = Clock::now();
    for (const auto& record : records) sink->inject(record);
    double anchorMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (recorder) recorder->clear();
    if (i >= 5) {  // the first rounds warm caches and open the display
      dispatched.push_back(ms);
      direct.push_back(anchorMs);
    }
  }
  return {summarize(dispatched, answer), summarize(direct, std::to_string(records.size()) + " records")};
}

void report(const char* name, const std::pair<Figures, Figures>& f) {
  const auto& [batch, anchor] = f;
  std::printf("%s\n  dispatched batch   median %7.3f ms  p95 %7.3f ms  = %5.1f%% of the %.0f ms send window  (%s)\n",
              name, batch.medianMs, batch.p95Ms, 100.0 * batch.medianMs / kSendWindowMs, kSendWindowMs,
              batch.answer.c_str());
  std::printf("  records straight  median %7.3f ms  p95 %7.3f ms  (%s); dispatched / straight = %.2f\n",
              anchor.medianMs, anchor.p95Ms, anchor.answer.c_str(), batch.medianMs / anchor.medianMs);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  std::string args = fullBatch();
  std::printf("batch: 128 events in, %zu bytes of arguments, %d rounds\n", args.size(), rounds);

  report("recording sink", measure(std::make_shared<brisel::input::RecordingSink>(), args, rounds));
  if (const char* display = std::getenv("DISPLAY"); display && *display) {
    report("xtest sink", measure(std::make_shared<brisel::input::XTestSink>(), args, rounds));
  } else {
    std::printf("xtest sink       skipped: DISPLAY is not set\n");
  }
  return 0;
}
