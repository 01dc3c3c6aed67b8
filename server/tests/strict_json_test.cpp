// The strict JSON reader on its own: what it refuses, where its bounds lie, what it keeps.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "strict_json.hpp"

namespace brisel {
namespace {

std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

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

const char* fault_name(JsonFault f) {
    switch (f) {
        case JsonFault::none: return "none";
        case JsonFault::syntax: return "syntax";
        case JsonFault::too_deep: return "too_deep";
        case JsonFault::too_many_members: return "too_many_members";
        case JsonFault::duplicate_member: return "duplicate_member";
    }
    return "?";
}

TEST(StrictJson, RefusesWhatCouldHurtTheServerAndAcceptsTheRest) {
    const JsonLimits small{4, 3};
    struct Case {
        std::string text;
        JsonFault fault;
    } cases[] = {
        {R"({"a":1,"b":[true,null,"x"],"c":{"d":-2.5}})", JsonFault::none},
        {"[[[1]]]", JsonFault::none},                          // depth 3
        {"[[[[1]]]]", JsonFault::none},                        // depth 4, the bound
        {"[[[[[1]]]]]", JsonFault::too_deep},                  // depth 5
        {R"({"a":{"b":{"c":{"d":{}}}}})", JsonFault::too_deep},  // objects count too
        {R"({"a":[{"b":[]}]})", JsonFault::none},                // mixed, depth 4
        {R"({"a":1,"b":2,"c":3})", JsonFault::none},
        {R"({"a":1,"b":2,"c":3,"d":4})", JsonFault::too_many_members},
        {R"([{"a":1,"b":2,"c":3},{"a":1,"b":2,"c":3}])", JsonFault::none},  // the bound is per object
        {R"({"a":1,"a":1})", JsonFault::duplicate_member},
        {R"({"a":1,"b":{"a":1}})", JsonFault::none},           // the same key in another object
        {R"({"b":{"x":1,"x":2}})", JsonFault::duplicate_member},
        {R"({"name":1,"n\u0061me":2})", JsonFault::duplicate_member},  // keys compare decoded
        {"", JsonFault::syntax},
        {"{", JsonFault::syntax},
        {R"({"a":1} {"b":2})", JsonFault::syntax},
        {R"({"a":1,})", JsonFault::syntax},
        {"{\"a\":\"\xff\"}", JsonFault::syntax},               // not UTF-8
        {"[1e999]", JsonFault::syntax},                         // no infinities
        {"/* c */ {}", JsonFault::syntax},
        {"  \"text\"  ", JsonFault::none},
    };
    for (const auto& c : cases) {
        auto got = parse_strict_json(c.text, small);
        EXPECT_STREQ(fault_name(got.fault), fault_name(c.fault)) << c.text;
        if (!got.ok()) {
            EXPECT_TRUE(got.value.is_null()) << c.text;
        }
    }
}

TEST(StrictJson, KeepsMembersInTheirOrderWithTheirValues) {
    auto got = parse_strict_json(R"({"z":1,"a":[1,"two",{"k":false}],"m":{"n":null},"u":18446744073709551615,"f":0.5})",
                                 JsonLimits{});
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.value.dump(), R"({"z":1,"a":[1,"two",{"k":false}],"m":{"n":null},"u":18446744073709551615,"f":0.5})");
    // Objects that grow past the point where keys are hashed still find their members.
    std::string wide = "{";
    for (int i = 0; i < 20; ++i) wide += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":" + std::to_string(i);
    wide += "}";
    auto w = parse_strict_json(wide, JsonLimits{});
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(w.value["k19"], 19);
    EXPECT_EQ(w.value.begin().key(), "k0");
    EXPECT_EQ(parse_strict_json(wide.substr(0, wide.size() - 1) + ",\"k7\":0}", JsonLimits{}).fault,
              JsonFault::duplicate_member);
}

TEST(StrictJson, DefaultBoundsAre64LevelsAnd1000Members) {
    EXPECT_EQ(parse_strict_json(nested_arrays(64), JsonLimits{}).fault, JsonFault::none);
    EXPECT_EQ(parse_strict_json(nested_arrays(65), JsonLimits{}).fault, JsonFault::too_deep);
    std::string members = "{";
    for (int i = 0; i < 1000; ++i) members += (i ? "," : "") + std::string("\"m") + std::to_string(i) + "\":0";
    EXPECT_EQ(parse_strict_json(members + "}", JsonLimits{}).fault, JsonFault::none);
    EXPECT_EQ(parse_strict_json(members + ",\"extra\":0}", JsonLimits{}).fault, JsonFault::too_many_members);
}

TEST(StrictJson, HugeInputsStopEarlyOrParseInLinearTime) {
    // Half a million levels: refused at level 65 without the stack of a recursive reader.
    EXPECT_EQ(parse_strict_json(nested_arrays(500000), JsonLimits{}).fault, JsonFault::too_deep);
    // About 130 thousand keys in 1 MiB: inserting them one by one into an ordered object
    // takes tens of seconds; this reader takes milliseconds even with the bound lifted.
    std::string body = "{";
    for (int i = 0; body.size() < (1u << 20) - 16; ++i) body += (i ? "," : "") + std::string("\"") + short_key(i) + "\":1";
    body += "}";
    // CPU time, so that a loaded machine does not decide the outcome.
    const std::clock_t start = std::clock();
    auto got = parse_strict_json(body, JsonLimits{64, 1000000});
    const double took_s = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    ASSERT_TRUE(got.ok());
    EXPECT_GT(got.value.size(), 120000u);
    EXPECT_LT(took_s, 2.0) << "linear parsing of 1 MiB should take milliseconds";
}

}  // namespace
}  // namespace brisel
