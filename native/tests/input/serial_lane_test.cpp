// Two batches submitted at the same moment through the command runner are injected one after the
// other, never interleaved, and both answer.
#include "native/bridge/command_runner.hpp"
#include "native/tests/input/input_test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace brisel::input::testing {
namespace {

// Slow enough that two batches running side by side would certainly mix their records.
class SlowRecordingSink : public RecordingSink {
 public:
  std::optional<std::string> inject(const InputRecord& record) override {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    return RecordingSink::inject(record);
  }
};

// Lets the two submitting threads go at the same moment. Not std::latch: the MinGW build's
// runtime can lose a latch's wake-up and leave both threads waiting for ever.
class StartGate {
 public:
  explicit StartGate(int count) : left_(count) {}
  void arriveAndWait() {
    std::unique_lock lock(mutex_);
    if (--left_ == 0) {
      released_.notify_all();
      return;
    }
    released_.wait(lock, [this] { return left_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  int left_;
};

std::string keyBatch(const char* code, int count) {
  std::string out = R"({"events":[)";
  for (int i = 0; i < count; ++i)
    out += std::string(i ? "," : "") + R"({"kind":"key","code":")" + code + R"(","state":")" +
           (i % 2 ? "up" : "down") + "\"}";
  return out + "]}";
}

TEST(InputSerialLane, OverlappingBatchesAreInjectedOneAfterTheOther) {
  auto sink = std::make_shared<SlowRecordingSink>();
  Services services;
  services.inputSink = sink;
  for (int round = 0; round < 3; ++round) {
    sink->clear();
    std::promise<std::string> first, second;
    std::future<std::string> firstAnswer = first.get_future(), secondAnswer = second.get_future();
    {
      CommandRunner runner(services);
      StartGate start(2);
      auto submit = [&](const char* code, std::promise<std::string>& answer) {
        start.arriveAndWait();
        runner.submit("remote_control_input_batch", keyBatch(code, 90), Injected{},
                      [&answer](Answer a) { answer.set_value(outcome(a)); });
      };
      std::thread a(submit, "KeyA", std::ref(first));
      std::thread b(submit, "KeyB", std::ref(second));
      a.join();
      b.join();
      ASSERT_EQ(firstAnswer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
      ASSERT_EQ(secondAnswer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    }
    EXPECT_EQ(firstAnswer.get(), "remote input batch applied: 90");
    EXPECT_EQ(secondAnswer.get(), "remote input batch applied: 90");
    std::vector<InputRecord> records = sink->records();
    ASSERT_EQ(records.size(), 180u);
    // One switch from one batch's key to the other's, in the middle, and nowhere else.
    int switches = 0;
    for (std::size_t i = 1; i < records.size(); ++i)
      if (std::get<KeyboardRecord>(records[i]).wVk != std::get<KeyboardRecord>(records[i - 1]).wVk) ++switches;
    EXPECT_EQ(switches, 1) << show(records);
    EXPECT_NE(std::get<KeyboardRecord>(records[89]).wVk, std::get<KeyboardRecord>(records[90]).wVk);
  }
}

}  // namespace
}  // namespace brisel::input::testing
