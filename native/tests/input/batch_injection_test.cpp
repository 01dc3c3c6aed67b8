// remote_control_input_batch: the 128/96 limits, collapsing runs of moves, the count, the stop
// at the first failure.
#include "native/tests/input/input_test_support.hpp"

#include <gtest/gtest.h>

namespace brisel::input::testing {
namespace {

std::string batch(const std::vector<std::string>& events) {
  std::string out = R"({"events":[)";
  for (std::size_t i = 0; i < events.size(); ++i) out += (i ? "," : "") + events[i];
  return out + "]}";
}

std::string move(double x) { return R"({"kind":"move","x":)" + std::to_string(x) + "}"; }
std::string keyDown(int digit) { return R"({"kind":"key","code":"Digit)" + std::to_string(digit) + "\"}"; }

TEST(BatchInjection, EmptyListAppliesNothing) {
  auto sink = std::make_shared<RecordingSink>();
  EXPECT_EQ(outcome(call(sink, "remote_control_input_batch", R"({"events":[]})")), "remote input batch applied: 0");
  EXPECT_TRUE(sink->records().empty());
}

TEST(BatchInjection, RunsOfMovesCollapseToTheirLastMember) {
  auto sink = std::make_shared<RecordingSink>();
  std::vector<std::string> moves;
  for (int i = 0; i < 200; ++i) moves.push_back(move(i / 1000.0));
  // Only the first 128 are examined: the last examined move is number 127.
  EXPECT_EQ(outcome(call(sink, "remote_control_input_batch", batch(moves))), "remote input batch applied: 1");
  EXPECT_EQ(show(sink->records()), "m 8323 0 0 c001");

  sink->clear();
  std::string args = batch({move(0.125), move(0.25), R"({"kind":"down","x":0.375})", move(0.625),
                            R"({"kind":"up","x":0.75})"});
  EXPECT_EQ(outcome(call(sink, "remote_control_input_batch", args)), "remote input batch applied: 4");
  EXPECT_EQ(show(sink->records()),
            "m 16384 0 0 c001 | m 24576 0 0 c001 | m 0 0 0 2 | m 40959 0 0 c001 | m 49151 0 0 c001 | m 0 0 0 4");
}

TEST(BatchInjection, AHeldMoveIsEmittedBeforeEventsThatInjectNothing) {
  auto sink = std::make_shared<RecordingSink>();
  std::string args = batch({move(0.125), R"({"kind":"Move","x":0.9})", move(0.25), move(0.375),
                            R"({"kind":"key","code":"Minus"})", move(0.625)});
  // move, Move, the second run's last move, the dropped key, the last move: five applied.
  EXPECT_EQ(outcome(call(sink, "remote_control_input_batch", args)), "remote input batch applied: 5");
  EXPECT_EQ(show(sink->records()), "m 8192 0 0 c001 | m 24576 0 0 c001 | m 40959 0 0 c001");
}

TEST(BatchInjection, AtMost96Injected) {
  auto keys = [](int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(keyDown(i % 10));
    return out;
  };
  const std::pair<int, const char*> cases[] = {{150, "remote input batch applied: 96"},
                                               {97, "remote input batch applied: 96"},
                                               {96, "remote input batch applied: 96"},
                                               {95, "remote input batch applied: 95"}};
  for (const auto& [count, answer] : cases) {
    auto sink = std::make_shared<RecordingSink>();
    EXPECT_EQ(outcome(call(sink, "remote_control_input_batch", batch(keys(count)))), answer);
    auto records = sink->records();
    ASSERT_EQ(records.size(), std::min(count, 96)) << count;
    // The first ones in order: digits 0..9 repeating, so the 96th is digit 5.
    EXPECT_EQ(show({records.front()}), "k 48 0");
    if (count >= 96) {
      EXPECT_EQ(show({records.back()}), "k 53 0");
    }
  }
  // No-op kinds count against the 96 as well.
  auto sink = std::make_shared<RecordingSink>();
  std::vector<std::string> events(100, R"({"kind":"noop"})");
  events.push_back(keyDown(9));
  EXPECT_EQ(outcome(call(sink, "remote_control_input_batch", batch(events))), "remote input batch applied: 96");
  EXPECT_TRUE(sink->records().empty());
}

TEST(BatchInjection, OnlyTheFirst128AreExamined) {
  // 42 x (move, move, key), then a run of two moves ending at the 128th event, then a key.
  std::vector<std::string> events;
  for (int i = 0; i < 42; ++i) events.push_back(move(0.25)), events.push_back(move(0.125)), events.push_back(keyDown(1));
  events.push_back(move(0.25));
  events.push_back(move(1.0));
  events.push_back(keyDown(2));
  auto sink = std::make_shared<RecordingSink>();
  EXPECT_EQ(outcome(call(sink, "remote_control_input_batch", batch(events))), "remote input batch applied: 85");
  auto records = sink->records();
  ASSERT_EQ(records.size(), 85u);
  EXPECT_EQ(show({records[0], records[1], records[83], records[84]}),
            "m 8192 0 0 c001 | k 49 0 | k 49 0 | m 65535 0 0 c001");
}

TEST(BatchInjection, StopsAtTheFirstFailureAndKeepsWhatWasInjected) {
  // key, click (two records), key: the click's button record is the third record offered.
  std::string args = batch({keyDown(1), R"({"kind":"down","button":1})", keyDown(2)});
  auto sink = std::make_shared<FailingSink>(2);
  EXPECT_EQ(outcome(call(sink, "remote_control_input_batch", args)), "error: Windows rejected remote input.");
  EXPECT_EQ(show(sink->recorder.records()), "k 49 0 | m 0 0 0 c001");

  auto first = std::make_shared<FailingSink>(0);
  EXPECT_EQ(outcome(call(first, "remote_control_input_batch", args)), "error: Windows rejected remote input.");
  EXPECT_TRUE(first->recorder.records().empty());
}

}  // namespace
}  // namespace brisel::input::testing
