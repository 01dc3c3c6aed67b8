// The bridge's message framing and limits, the pending-call table and the event queue.
#include "native/shell/gtk/bridge_message.hpp"
#include "native/shell/gtk/event_queue.hpp"
#include "native/shell/gtk/pending_calls.hpp"

#include <gtest/gtest.h>

namespace brisel::shell {
namespace {

BridgeCall parsed(std::string_view text) {
  auto result = parseBridgeMessage(text);
  EXPECT_TRUE(std::holds_alternative<BridgeCall>(result)) << text;
  return std::holds_alternative<BridgeCall>(result) ? std::get<BridgeCall>(result) : BridgeCall{};
}

std::string refused(std::string_view text, std::size_t limit = kMaxBridgeMessageBytes) {
  auto result = parseBridgeMessage(text, limit);
  EXPECT_TRUE(std::holds_alternative<BridgeMessageError>(result)) << text;
  return std::holds_alternative<BridgeMessageError>(result) ? std::get<BridgeMessageError>(result).text : "";
}

TEST(BridgeMessage, CarriesTheArgumentTextUntouchedSoKeyOrderSurvives) {
  BridgeCall call = parsed(R"({"kind":"invoke","token":"t1","name":"launch_game","args":"{\"z\":1,\"a\":2}"})");
  EXPECT_EQ(call.kind, BridgeCall::Kind::Invoke);
  EXPECT_EQ(call.name, "launch_game");
  EXPECT_EQ(call.args, R"({"z":1,"a":2})");
  EXPECT_EQ(call.token, "t1");
}

TEST(BridgeMessage, KindsAndDefaults) {
  EXPECT_EQ(parsed(R"({"kind":"ready"})").kind, BridgeCall::Kind::Ready);
  BridgeCall facility = parsed(R"({"kind":"platform","name":"window.isFullscreen"})");
  EXPECT_EQ(facility.kind, BridgeCall::Kind::Platform);
  EXPECT_EQ(facility.args, "{}");
  EXPECT_EQ(parsed(R"({"kind":"invoke","name":"x","args":null})").args, "{}");
  // The argument text is not judged here: dispatch answers malformed arguments per command.
  EXPECT_EQ(parsed(R"({"kind":"invoke","name":"x","args":"{bad"})").args, "{bad");
}

TEST(BridgeMessage, MalformedMessagesGetClearErrors) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"nonsense", "Bridge message is not valid JSON."},
      {"", "Bridge message is not valid JSON."},
      {R"({"kind":"invoke")", "Bridge message is not valid JSON."},
      {"[1,2]", "Bridge message must be a JSON object with a \"kind\"."},
      {R"({"name":"x"})", "Bridge message must be a JSON object with a \"kind\"."},
      {R"({"kind":7})", "Bridge message must be a JSON object with a \"kind\"."},
      {R"({"kind":"eval"})", "Bridge message has an unknown kind \"eval\"."},
      {R"({"kind":"invoke"})", "Bridge message needs a \"name\" text."},
      {R"({"kind":"invoke","name":3})", "Bridge message needs a \"name\" text."},
      {R"({"kind":"invoke","name":"x","args":{"a":1}})",
       "Bridge message \"args\" must be the JSON text of the arguments."},
  };
  for (const Case& c : cases) EXPECT_EQ(refused(c.text), c.error) << c.text;
}

TEST(BridgeMessage, RefusesMessagesAboveTheBoundBeforeParsing) {
  std::string atLimit = R"({"kind":"invoke","name":"x","args":")" + std::string(50, 'a') + "\"}";
  EXPECT_EQ(parsed(std::string_view(atLimit)).args.size(), 50u);
  auto result = parseBridgeMessage(atLimit, atLimit.size());
  EXPECT_TRUE(std::holds_alternative<BridgeCall>(result));
  EXPECT_EQ(refused(atLimit, atLimit.size() - 1),
            "Bridge message too large: " + std::to_string(atLimit.size()) + " bytes (the limit is " +
                std::to_string(atLimit.size() - 1) + " bytes).");
}

TEST(BridgeReply, FramesSuccessAndErrorApart) {
  EXPECT_EQ(successReply(R"({"b":1,"a":2})"), R"(1{"b":1,"a":2})");
  EXPECT_EQ(successReply("null"), "1null");
  EXPECT_EQ(errorReply("Unknown command \"x\"."), "0Unknown command \"x\".");
}

TEST(PendingCalls, ForgetsAnsweredCallsAndFailsAllOnReload) {
  PendingCalls<std::string> calls;
  auto a = calls.add("a");
  auto b = calls.add("b");
  EXPECT_NE(a, b);
  EXPECT_EQ(calls.take(a), "a");
  EXPECT_EQ(calls.take(a), std::nullopt);  // answered once, then forgotten
  EXPECT_EQ(calls.size(), 1u);
  auto c = calls.add("c");
  auto failed = calls.takeAll();
  EXPECT_EQ(failed.size(), 2u);
  EXPECT_EQ(calls.size(), 0u);
  // A late answer for a call failed by the reload finds nothing to reply to.
  EXPECT_EQ(calls.take(b), std::nullopt);
  EXPECT_EQ(calls.take(c), std::nullopt);
  // Ids are never reused, so a new page's call cannot receive an old answer.
  EXPECT_GT(calls.add("d"), c);
}

TEST(EventQueue, HoldsEventsUntilReadyThenDeliversInOrder) {
  EventQueue queue;
  EXPECT_FALSE(queue.offer({"drag-drop", "1"}));
  EXPECT_FALSE(queue.offer({"drag-drop", "2"}));
  auto flushed = queue.markReady();
  ASSERT_EQ(flushed.size(), 2u);
  EXPECT_EQ(flushed[0].payload, "1");
  EXPECT_EQ(flushed[1].payload, "2");
  EXPECT_TRUE(queue.offer({"drag-drop", "3"}));  // delivered at once
  EXPECT_TRUE(queue.markReady().empty());
  queue.pageGone();  // reload: queue again until the new page is ready
  EXPECT_FALSE(queue.offer({"drag-drop", "4"}));
  EXPECT_EQ(queue.markReady(), (std::vector<PageEvent>{{"drag-drop", "4"}}));
}

TEST(EventQueue, DropsTheOldestWhenFull) {
  EventQueue queue(2);
  queue.offer({"e", "1"});
  queue.offer({"e", "2"});
  queue.offer({"e", "3"});
  EXPECT_EQ(queue.markReady(), (std::vector<PageEvent>{{"e", "2"}, {"e", "3"}}));
}

}  // namespace
}  // namespace brisel::shell
