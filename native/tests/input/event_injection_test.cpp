// Applying one event through remote_control_input: the records each kind of event becomes.
#include "native/tests/input/input_test_support.hpp"

#include <gtest/gtest.h>

namespace brisel::input::testing {
namespace {

struct EventCase {
  const char* event;    // the `event` argument
  const char* records;  // what reaches the sink, in order ("" for nothing)
};

void expectRecords(const std::vector<EventCase>& cases) {
  for (const EventCase& c : cases) {
    auto sink = std::make_shared<RecordingSink>();
    Answer answer = call(sink, "remote_control_input", std::string(R"({"event":)") + c.event + "}");
    EXPECT_EQ(outcome(answer), "remote input applied") << c.event;
    EXPECT_EQ(show(sink->records()), c.records) << c.event;
  }
}

TEST(EventInjection, MovesAddressTheWholeVirtualDesktopWithRoundingAndClamping) {
  expectRecords({
      // 65535 x 0.5 = 32767.5 rounds half away from zero.
      {R"({"kind":"move","x":0.5,"y":0.5})", "m 32768 32768 0 c001"},
      {R"({"kind":"move","x":1.2,"y":-0.3})", "m 65535 0 0 c001"},
      {R"({"kind":"move","x":1,"y":0})", "m 65535 0 0 c001"},
      {R"({"kind":"move"})", "m 0 0 0 c001"},
      {R"({"kind":"move","x":null,"y":0.25})", "m 0 16384 0 c001"},
      {R"({"kind":"move","x":1e308,"y":-1e308})", "m 65535 0 0 c001"},
      {R"({"kind":"move","x":0.0000076296,"y":0.0000076295})", "m 1 0 0 c001"},
      {R"({"kind":"move","x":3,"y":1})", "m 65535 65535 0 c001"},  // integers are numbers too
  });
}

TEST(EventInjection, ButtonsFollowTheMoveWithTheirOwnFlagAlone) {
  expectRecords({
      {R"({"kind":"down","x":0.1,"y":0.2,"button":2})", "m 6554 13107 0 c001 | m 0 0 0 8"},
      {R"({"kind":"up","x":0.1,"y":0.2,"button":2})", "m 6554 13107 0 c001 | m 0 0 0 10"},
      {R"({"kind":"down","button":0})", "m 0 0 0 c001 | m 0 0 0 2"},
      {R"({"kind":"up","button":1})", "m 0 0 0 c001 | m 0 0 0 40"},
      {R"({"kind":"down","button":1})", "m 0 0 0 c001 | m 0 0 0 20"},
      {R"({"kind":"down","button":3})", "m 0 0 0 c001 | m 0 0 0 2"},
      {R"({"kind":"up","button":4})", "m 0 0 0 c001 | m 0 0 0 4"},
      {R"({"kind":"down","button":255})", "m 0 0 0 c001 | m 0 0 0 2"},
      {R"({"kind":"down"})", "m 0 0 0 c001 | m 0 0 0 2"},
  });
}

TEST(EventInjection, WheelAmountsFlipTheVerticalSignClampAndGoVerticalFirst) {
  expectRecords({
      {R"({"kind":"wheel","dy":100})", "m 0 0 -200 800"},
      {R"({"kind":"wheel","dy":900})", "m 0 0 -1200 800"},
      {R"({"kind":"wheel","dy":-1e300})", "m 0 0 1200 800"},
      {R"({"kind":"wheel","dx":-30})", "m 0 0 -60 1000"},
      {R"({"kind":"wheel","dx":601})", "m 0 0 1200 1000"},
      {R"({"kind":"wheel","dy":-3,"dx":0.25})", "m 0 0 6 800 | m 0 0 1 1000"},
      {R"({"kind":"wheel","dy":0.25})", "m 0 0 -1 800"},  // -0.5 rounds away from zero
      {R"({"kind":"wheel","dy":0.2})", ""},               // -0.4 rounds to 0: nothing
      {R"({"kind":"wheel"})", ""},
      {R"({"kind":"wheel","dx":null,"dy":null,"x":0.5})", ""},
  });
}

TEST(EventInjection, KeysFollowTheRulesInOrder) {
  expectRecords({
      {R"({"kind":"key","code":"KeyQ","key":"q","state":"down"})", "k 81 0"},
      {R"({"kind":"key","code":"KeyQ","key":"q","state":"up"})", "k 81 2"},
      {R"({"kind":"key","code":"Digit7","key":"&"})", "k 55 0"},
      {R"({"kind":"key","code":"F12"})", "k 123 0"},
      {R"({"kind":"key","code":"F1"})", "k 112 0"},
      {R"({"kind":"key","code":"F24"})", "k 135 0"},
      {R"({"kind":"key","code":"F007"})", "k 118 0"},
      {R"({"kind":"key","code":"F+3"})", "k 114 0"},
      {R"({"kind":"key","code":"F0","key":"Unidentified"})", ""},
      {R"({"kind":"key","code":"F25","key":"x"})", "k 88 0"},
      {R"({"kind":"key","code":"F65541","key":"F"})", "k 70 0"},  // too large for 16 bits: not F5
      {R"({"kind":"key","code":"F++3"})", ""},
      {R"({"kind":"key","code":"F-3"})", ""},
      {R"({"kind":"key","code":" Enter "})", "k 13 0"},
      {"{\"kind\":\"key\",\"code\":\"\\u00a0\\u3000NumpadEnter\\t\\n\"}", "k 13 0"},
      {R"({"kind":"key","code":"Numpad5","key":"5"})", "k 53 0"},
      {R"({"kind":"key","code":"Minus","key":"-"})", ""},
      {R"({"kind":"key","code":"enter","key":"Enter"})", ""},  // names are case-sensitive
      {R"({"kind":"key","code":"Keya","key":"b"})", "k 66 0"},
      {R"({"kind":"key","code":"KeyZoo"})", "k 90 0"},
      {R"({"kind":"key","code":"Key","key":"K"})", "k 75 0"},
      {R"({"kind":"key","key":"é"})", ""},
      {R"({"kind":"key"})", ""},
      {R"({"kind":"key","code":"ShiftRight"})", "k 16 0"},
      {R"({"kind":"key","code":"ControlLeft","state":"up"})", "k 17 2"},
      {R"({"kind":"key","code":"AltRight"})", "k 18 0"},
      {R"({"kind":"key","code":"MetaRight"})", "k 91 0"},
      {R"({"kind":"key","code":"ArrowDown","state":"UP"})", "k 40 0"},  // only "up" releases
      {R"({"kind":"key","code":"PageUp","state":" up"})", "k 33 0"},
      {R"({"kind":"key","code":"Delete","state":null})", "k 46 0"},
  });
}

TEST(EventInjection, EveryNamedKeyOfTheTable) {
  const std::pair<const char*, int> named[] = {
      {"Backspace", 8},   {"Tab", 9},         {"Enter", 13},      {"NumpadEnter", 13}, {"ShiftLeft", 16},
      {"ShiftRight", 16}, {"ControlLeft", 17}, {"ControlRight", 17}, {"AltLeft", 18},   {"AltRight", 18},
      {"Escape", 27},     {"Space", 32},      {"PageUp", 33},     {"PageDown", 34},    {"End", 35},
      {"Home", 36},       {"ArrowLeft", 37},  {"ArrowUp", 38},    {"ArrowRight", 39},  {"ArrowDown", 40},
      {"Delete", 46},     {"MetaLeft", 91},   {"MetaRight", 91}};
  for (const auto& [code, virtualKey] : named) {
    auto sink = std::make_shared<RecordingSink>();
    call(sink, "remote_control_input", std::string(R"({"event":{"kind":"key","code":")") + code + "\"}}");
    EXPECT_EQ(show(sink->records()), "k " + std::to_string(virtualKey) + " 0") << code;
  }
}

TEST(EventInjection, OtherKindsDoNothingAndSucceed) {
  expectRecords({
      {R"({"kind":"Move","x":0.5})", ""},
      {R"({"kind":"click"})", ""},
      {R"({"kind":""})", ""},
      {R"({"kind":"key ","code":"KeyA"})", ""},
      // Relayed events carry more members; they are ignored.
      {R"({"kind":"move","x":0.5,"y":0.5,"id":7,"from":"ann","ctrl":true,"alt":false,"shift":null,"meta":{}})",
       "m 32768 32768 0 c001"},
  });
}

TEST(EventInjection, AFailingRecordStopsTheEventWithItsText) {
  struct FailureCase {
    const char* event;
    std::size_t failFrom;
    const char* injected;
  };
  const FailureCase cases[] = {
      {R"({"kind":"down","button":2})", 0, ""},                // failed move: no button record
      {R"({"kind":"down","button":2})", 1, "m 0 0 0 c001"},  // failed button: the move stays
      {R"({"kind":"wheel","dy":1,"dx":1})", 0, ""},            // failed vertical: no horizontal
      {R"({"kind":"wheel","dy":1,"dx":1})", 1, "m 0 0 -2 800"},
      {R"({"kind":"key","code":"KeyA"})", 0, ""},
  };
  for (const FailureCase& c : cases) {
    auto sink = std::make_shared<FailingSink>(c.failFrom);
    Answer answer = call(sink, "remote_control_input", std::string(R"({"event":)") + c.event + "}");
    EXPECT_EQ(outcome(answer), "error: Windows rejected remote input.") << c.event;
    EXPECT_EQ(show(sink->recorder.records()), c.injected) << c.event;
  }
  // Events that inject nothing cannot fail.
  auto sink = std::make_shared<FailingSink>(0);
  EXPECT_EQ(outcome(call(sink, "remote_control_input", R"({"event":{"kind":"wheel"}})")), "remote input applied");
  EXPECT_EQ(outcome(call(sink, "remote_control_input", R"({"event":{"kind":"key","code":"Minus"}})")),
            "remote input applied");
}

}  // namespace
}  // namespace brisel::input::testing
