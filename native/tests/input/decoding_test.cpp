// The RemoteControlInput argument kind: a bad event, or any bad element of a batch, is the
// bridge's argument error and nothing is injected.
#include "native/input/remote_control_input.hpp"
#include "native/tests/input/input_test_support.hpp"

#include <gtest/gtest.h>

namespace brisel::input::testing {
namespace {

TEST(RemoteControlInputDecoding, ButtonMustBeAJsonIntegerFrom0To255) {
  const std::pair<const char*, bool> cases[] = {
      {"0", true},     {"255", true},  {"-0", true},   {"2", true},     {"null", true},
      {"256", false},  {"-1", false},  {"1.5", false}, {"1.0", false},  {"1e0", false},
      {"\"1\"", false}, {"true", false}, {"[1]", false}, {"18446744073709551617", false},
  };
  for (const auto& [button, valid] : cases) {
    auto value = nlohmann::ordered_json::parse(std::string(R"({"kind":"down","button":)") + button + "}");
    DecodedInput decoded = decodeRemoteControlInput(value, false);
    EXPECT_EQ(decoded.event.has_value(), valid) << button;
    if (!valid) {
      EXPECT_EQ(decoded.problem, "\"button\" must be an integer from 0 to 255 or null.") << button;
    }
  }
}

TEST(RemoteControlInputDecoding, FieldsKeepTheirValuesAndNullMeansAbsent) {
  auto value = nlohmann::ordered_json::parse(
      R"({"kind":"key","x":-2,"y":0.5,"button":7,"dx":1e3,"dy":null,"code":" KeyA","key":"a","state":"up","extra":[1]})");
  DecodedInput decoded = decodeRemoteControlInput(value, false);
  ASSERT_TRUE(decoded.event) << decoded.problem;
  const RemoteControlInput& e = *decoded.event;
  EXPECT_EQ(e.kind, "key");
  EXPECT_EQ(e.x, -2.0);
  EXPECT_EQ(e.y, 0.5);
  EXPECT_EQ(e.button, 7);
  EXPECT_EQ(e.dx, 1000.0);
  EXPECT_FALSE(e.dy);
  EXPECT_EQ(e.code, " KeyA");
  EXPECT_EQ(e.key, "a");
  EXPECT_EQ(e.state, "up");
}

struct RefusalCase {
  const char* command;
  const char* args;
  const char* error;
};

TEST(RemoteControlInputDecoding, BadEventsAreRefusedWholeBeforeAnythingIsInjected) {
  const char* single = "Command \"remote_control_input\": argument \"event\" ";
  const char* batch = "Command \"remote_control_input_batch\": argument \"events\" ";
  const RefusalCase cases[] = {
      {"remote_control_input", R"({})", "is missing."},
      {"remote_control_input", R"({"event":null})", "is not a valid remote input event: it is not an object."},
      {"remote_control_input", R"({"event":[]})", "is not a valid remote input event: it is not an object."},
      {"remote_control_input", R"({"event":{"x":0.5}})", "is not a valid remote input event: \"kind\" is missing."},
      {"remote_control_input", R"({"event":{"kind":null}})",
       "is not a valid remote input event: \"kind\" is missing."},
      {"remote_control_input", R"({"event":{"kind":3}})", "is not a valid remote input event: \"kind\" must be text."},
      {"remote_control_input", R"({"event":{"kind":"move","x":"0.5"}})",
       "is not a valid remote input event: \"x\" must be a number or null."},
      {"remote_control_input", R"({"event":{"kind":"wheel","dy":true}})",
       "is not a valid remote input event: \"dy\" must be a number or null."},
      {"remote_control_input", R"({"event":{"kind":"key","code":65}})",
       "is not a valid remote input event: \"code\" must be text or null."},
      {"remote_control_input", R"({"event":{"kind":"key","state":{}}})",
       "is not a valid remote input event: \"state\" must be text or null."},
      {"remote_control_input", R"({"event":{"kind":"down","button":1.5}})",
       "is not a valid remote input event: \"button\" must be an integer from 0 to 255 or null."},
      {"remote_control_input", R"({"event":{"kind":"move","x":0.1,"x":0.2}})",
       "is not a valid remote input event: a member is given twice."},
      // A member given twice counts even when both values are the same, and even when unknown.
      {"remote_control_input", R"({"event":{"kind":"move","id":1,"id":1}})",
       "is not a valid remote input event: a member is given twice."},
      {"remote_control_input_batch", R"({"events":{"kind":"move"}})", "must be a list of remote input events."},
      {"remote_control_input_batch", R"({"events":null})", "must be a list of remote input events."},
      {"remote_control_input_batch", R"({"events":[{"kind":"key","code":"KeyA"},{"kind":"down","button":1.5}]})",
       "element 1 is not a valid remote input event: \"button\" must be an integer from 0 to 255 or null."},
      {"remote_control_input_batch", R"({"events":[{"kind":"key","code":"KeyA"},{"kind":"up","kind":"up"}]})",
       "element 1 is not a valid remote input event: a member is given twice."},
      {"remote_control_input_batch", R"({"events":[{"kind":"key","code":"KeyA"},"move"]})",
       "element 1 is not a valid remote input event: it is not an object."},
  };
  for (const RefusalCase& c : cases) {
    auto sink = std::make_shared<RecordingSink>();
    Answer answer = call(sink, c.command, c.args);
    std::string prefix = std::string(c.command) == "remote_control_input" ? single : batch;
    EXPECT_EQ(outcome(answer), "error: " + prefix + c.error) << c.args;
    EXPECT_TRUE(sink->records().empty()) << c.args;
  }
}

TEST(RemoteControlInputDecoding, ABadElementAfterThe128thStillRefusesTheBatch) {
  // The argument kind is a list of events: every element is decoded, even those the batch
  // would not examine.
  std::string args = R"({"events":[)";
  for (int i = 0; i < 200; ++i) args += R"({"kind":"key","code":"KeyA"},)";
  args += R"({"kind":"down","button":-1}]})";
  auto sink = std::make_shared<RecordingSink>();
  Answer answer = call(sink, "remote_control_input_batch", args);
  EXPECT_EQ(outcome(answer),
            "error: Command \"remote_control_input_batch\": argument \"events\" element 200 is not a valid remote "
            "input event: \"button\" must be an integer from 0 to 255 or null.");
  EXPECT_TRUE(sink->records().empty());
  // The next call works normally.
  EXPECT_EQ(outcome(call(sink, "remote_control_input_batch", R"({"events":[{"kind":"key","code":"KeyA"}]})")),
            "remote input batch applied: 1");
}

TEST(RemoteControlInputDecoding, WithoutASinkTheCallFailsInsteadOfCrashing) {
  Answer answer = call(nullptr, "remote_control_input", R"({"event":{"kind":"move"}})");
  ASSERT_FALSE(answer.ok());
  EXPECT_NE(answer.errorText().find("no input sink"), std::string::npos);
}

}  // namespace
}  // namespace brisel::input::testing
