// Pure helpers of the server: names, rooms, file names, percent-coding, ranges, versions.
#include <gtest/gtest.h>

#include "config.hpp"
#include "live/typing_board.hpp"
#include "names.hpp"
#include "request.hpp"
#include "net/http_session.hpp"
#include "routes/file_serving.hpp"
#include "store/games_store.hpp"
#include "text.hpp"

namespace brisel {
namespace {

TEST(UserNames, AcceptOnlyTwoToThirtyTwoLowerCaseLetters) {
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {{"ab", true},  {std::string(32, 'z'), true}, {"a", false},      {std::string(33, 'a'), false},
                 {"Ab", false}, {"a1", false},                {"al ice", false}, {"", false},
                 {"é", false}};
    for (const auto& c : cases) EXPECT_EQ(valid_user_name(c.name), c.valid) << c.name;
}

TEST(Rooms, AreDmPlusTwoValidNamesInAscendingOrder) {
    EXPECT_EQ(room_of("bob", "alice"), "dm-alice-bob");
    EXPECT_EQ(room_of("alice", "bob"), "dm-alice-bob");
    auto ok = parse_room("dm-alice-bob");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->first, "alice");
    EXPECT_EQ(ok->second, "bob");
    for (const char* bad : {"dm-bob-alice", "dm-alice-alice", "dm-alice", "room-alice-bob", "dm-alice-bob-carl",
                            "dm-a-bob", "dm-Alice-bob", "dm--bob", "dm-alice-"})
        EXPECT_FALSE(parse_room(bad)) << bad;
}

TEST(SafeFileNames, RefusePathTricksAndCleanTheRest) {
    struct Case {
        std::string in;
        std::optional<std::string> out;
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"my build v2.zip", "my build v2.zip"},
        {"../etc/passwd", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"a\\b.txt", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {"..", std::nullopt},
        {".", std::nullopt},
        {"   ", std::nullopt},
        {"  .hidden", "hidden"},
        {"what?.txt", "what_.txt"},
        {"tab\there.txt", "tab_here.txt"},
        {"trailing. ", "trailing"},
        {"\xff\xfe", std::nullopt},
        {"héllo.txt", "héllo.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.in), c.out) << c.in;
    auto longname = safe_file_name(std::string(300, 'x') + ".mp4");
    ASSERT_TRUE(longname);
    EXPECT_LE(longname->size(), 200u);
    EXPECT_EQ(longname->substr(longname->size() - 4), ".mp4");
}

TEST(SafeFileNames, NumberedCopiesKeepTheExtension) {
    EXPECT_EQ(numbered_file_name("a.txt", 2), "a (2).txt");
    EXPECT_EQ(numbered_file_name("archive.tar.gz", 3), "archive.tar (3).gz");
    EXPECT_EQ(numbered_file_name("README", 2), "README (2)");
}

TEST(PercentCoding, RoundTripsAndRefusesBrokenEscapes) {
    EXPECT_EQ(percent_encode("a b/ü~"), "a%20b%2F%C3%BC~");
    EXPECT_EQ(percent_decode("a%20b%2F", false), "a b/");
    EXPECT_EQ(percent_decode("a+b", true), "a b");
    EXPECT_EQ(percent_decode("a+b", false), "a+b");
    EXPECT_FALSE(percent_decode("%2", false));
    EXPECT_FALSE(percent_decode("%zz", false));
    auto q = parse_query("after=5&name=al%20ice&invite=x&after=9");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->at("after"), "5");
    EXPECT_EQ(q->at("name"), "al ice");
    auto segs = split_path("/files/dm-a-b/x%2Fy");
    ASSERT_TRUE(segs);
    EXPECT_EQ(*segs, (std::vector<std::string>{"files", "dm-a-b", "x/y"}));
}

TEST(ConstantTimeCompare, MatchesOnlyEqualSecrets) {
    EXPECT_TRUE(constant_time_equal("Lq7mWz2Rt9", "Lq7mWz2Rt9"));
    EXPECT_FALSE(constant_time_equal("Lq7mWz2Rt9", "Lq7mWz2Rt8"));
    EXPECT_FALSE(constant_time_equal("Lq7mWz2Rt9", "Lq7mWz2Rt"));
    EXPECT_FALSE(constant_time_equal("Lq7mWz2Rt9", ""));
    EXPECT_FALSE(constant_time_equal("abc", "abcd"));
}

TEST(ByteRanges, ParseTheSingleRangeFormsPlayersSend) {
    struct Case {
        std::string header;
        RangeParse result;
        std::uint64_t first, last;
    } cases[] = {
        {"bytes=0-99", RangeParse::ok, 0, 99},       {"bytes=100-", RangeParse::ok, 100, 999},
        {"bytes=-100", RangeParse::ok, 900, 999},     {"bytes=900-5000", RangeParse::ok, 900, 999},
        {"bytes=-5000", RangeParse::ok, 0, 999},      {"bytes=1000-", RangeParse::unsatisfiable, 0, 0},
        {"bytes=5-1", RangeParse::none, 0, 0},        {"bytes=0-1,5-6", RangeParse::none, 0, 0},
        {"items=0-1", RangeParse::none, 0, 0},        {"bytes=x-1", RangeParse::none, 0, 0},
        {"", RangeParse::none, 0, 0},
    };
    for (const auto& c : cases) {
        ByteRange r;
        EXPECT_EQ(parse_range(c.header, 1000, r), c.result) << c.header;
        if (c.result == RangeParse::ok) {
            EXPECT_EQ(r.first, c.first) << c.header;
            EXPECT_EQ(r.last, c.last) << c.header;
        }
    }
}

TEST(Versions, CompareDottedNumbersAsNumbers) {
    EXPECT_TRUE(version_less("1700000000", "1700000001"));
    EXPECT_TRUE(version_less("999", "1000"));
    EXPECT_TRUE(version_less("1.2", "1.10"));
    EXPECT_FALSE(version_less("1.10", "1.2"));
    EXPECT_FALSE(version_less("2", "2"));
}

TEST(CorsOrigins, MatchPatternsWithAnyPort) {
    std::vector<std::string> p = {"brisel://*", "http://localhost:*", "https://app.example"};
    EXPECT_TRUE(origin_allowed(p, "brisel://app"));
    EXPECT_TRUE(origin_allowed(p, "http://localhost:5173"));
    EXPECT_TRUE(origin_allowed(p, "http://localhost"));
    EXPECT_TRUE(origin_allowed(p, "https://app.example"));
    EXPECT_FALSE(origin_allowed(p, "http://localhost.evil.test"));
    EXPECT_FALSE(origin_allowed(p, "http://localhost:80x"));
    EXPECT_FALSE(origin_allowed(p, "https://evil.test"));
    EXPECT_FALSE(origin_allowed(p, ""));
}

TEST(TypingMarks, LapseSixSecondsAfterTheLastRenewal) {
    using namespace std::chrono_literals;
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    LiveMemory memory(1 << 20);
    TypingBoard board(memory, 6s, [&] { return now; });
    using Names = std::vector<std::string>;
    board.set("dm-alice-bob", "bob", true);
    now += 4s;
    board.set("dm-alice-bob", "bob", true);  // renewal
    board.set("dm-alice-bob", "alice", true);
    now += 5999ms;
    EXPECT_EQ(board.typing("dm-alice-bob"), (Names{"alice", "bob"}));
    EXPECT_EQ(board.typing("dm-bob-carl"), Names{});
    now += 1ms;
    EXPECT_EQ(board.typing("dm-alice-bob"), Names{});
    board.set("dm-alice-bob", "bob", true);
    board.set("dm-alice-bob", "bob", false);
    EXPECT_EQ(board.typing("dm-alice-bob"), Names{});
}

TEST(TypingMarks, TheServerLapseIsSixSecondsUnlessSet) {
    std::string program = "brisel-server";
    char* defaults[] = {program.data()};
    Config config;
    ASSERT_EQ(parse_config(1, defaults, config), std::nullopt);
    EXPECT_EQ(config.typing_lapse, 6.0);
    std::string flag = "--typing-lapse", value = "0.25";
    char* set[] = {program.data(), flag.data(), value.data()};
    ASSERT_EQ(parse_config(3, set, config), std::nullopt);
    EXPECT_EQ(config.typing_lapse, 0.25);
    std::string bad = "-1";
    char* refused[] = {program.data(), flag.data(), bad.data()};
    EXPECT_EQ(parse_config(3, refused, config), std::optional<std::string>("invalid value for --typing-lapse"));
}

}  // namespace
}  // namespace brisel

TEST(WholeNumberMembers, AreReadOnlyWhenTheyFitASignedId) {
    struct Case {
        const char* json;
        bool ok;
        std::int64_t value;
    };
    const Case cases[] = {
        {"5", true, 5},
        {"-3", true, -3},
        {"1e3", true, 1000},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},    // one past the largest id would wrap negative
        {"90071992547409740993", false, 0},   // read as a double far outside the range
        {"-1e300", false, 0},
        {"1.5", false, 0},
        {"\"7\"", false, 0},
    };
    for (const Case& c : cases) {
        brisel::ojson body = brisel::ojson::parse(std::string(R"({"id":)") + c.json + "}");
        if (c.ok) {
            EXPECT_EQ(brisel::integer_member(body, "id"), c.value) << c.json;
        } else {
            EXPECT_THROW(brisel::integer_member(body, "id"), brisel::HttpError) << c.json;
        }
    }
}
