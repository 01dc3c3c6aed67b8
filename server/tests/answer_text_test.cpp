// Answers written straight as JSON text must read exactly as the JSON library printed them
// before: clients (and their caches) see the same bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "app.hpp"
#include "json_text.hpp"
#include "server_process.hpp"

namespace brisel {
namespace {

TEST(JsonText, StringsAreEscapedAsTheLibraryPrintsThem) {
    struct Case {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"plain", "plain", "\"plain\""},
        {"empty", "", "\"\""},
        {"quotes and backslash", "say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {"short escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {"other controls, DEL kept", std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
        {"slash kept", "a/b", "\"a/b\""},
        {"UTF-8 kept", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"cut sequence", "ab\xe2\x82", "\"ab\xef\xbf\xbd\""},
        {"stray byte", "x\xff", "\"x\xef\xbf\xbd\""},
        {"overlong", "\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
        {"surrogate", "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
    };
    for (const auto& c : cases) {
        std::string out = "[";
        append_json_string(out, c.in);
        EXPECT_EQ(out, "[" + c.out) << c.what;
        EXPECT_EQ(out.substr(1), dump_answer(ojson(c.in))) << c.what;
    }
}

TEST(JsonText, WholeNumbersCoverTheSignedRange) {
    struct Case {
        std::int64_t in;
        const char* out;
    } cases[] = {{0, "0"}, {42, "42"}, {-7, "-7"}, {INT64_MIN, "-9223372036854775808"}, {INT64_MAX, "9223372036854775807"}};
    for (const auto& c : cases) {
        std::string out;
        append_json_integer(out, c.in);
        EXPECT_EQ(out, c.out);
    }
}

class ConversationAnswer : public ::testing::Test {
protected:
    void SetUp() override {
        cfg.data_dir = dir.path() + "/data";
        app = std::make_unique<App>(cfg);
        ASSERT_FALSE(app->open().has_value());
    }
    test::TempDir dir;
    Config cfg;
    std::unique_ptr<App> app;
};

TEST_F(ConversationAnswer, ListsMessagesAfterTheCursorWithAttachmentsInOrder) {
    const std::string room = "dm-alice-bob";
    EXPECT_EQ(app->chat.list(room, 0), R"({"messages":[],"last_id":0})");
    app->chat.add(room, "alice", "hi \"bob\"\n", std::nullopt, std::nullopt, "10:00");
    app->chat.add(room, "bob", "", std::string(R"({"name":"a.zip","size":3})"), std::nullopt, "10:01");
    app->chat.add(room, "alice", "play?", std::nullopt, std::string(R"({"game":"space-race","args":["-w"]})"), "10:02");
    EXPECT_EQ(app->chat.list(room, 0),
              R"({"messages":[{"id":1,"name":"alice","text":"hi \"bob\"\n","time":"10:00"},)"
              R"({"id":2,"name":"bob","text":"","time":"10:01","file":{"name":"a.zip","size":3}},)"
              R"({"id":3,"name":"alice","text":"play?","time":"10:02","launch":{"game":"space-race","args":["-w"]}}],)"
              R"("last_id":3})");
    EXPECT_EQ(app->chat.list(room, 2),
              R"({"messages":[{"id":3,"name":"alice","text":"play?","time":"10:02","launch":{"game":"space-race","args":["-w"]}}],)"
              R"("last_id":3})");
    app->chat.remove(room, 3, "alice");
    // The counter keeps the deleted newest id, so clients do not read it again.
    EXPECT_EQ(app->chat.list(room, 2), R"({"messages":[],"last_id":3})");
    EXPECT_EQ(app->chat.list("dm-carol-dave", 0), R"({"messages":[],"last_id":0})");
}

// The whole-conversation answer is kept between polls: every change must show in the next one.
TEST_F(ConversationAnswer, AKeptWholeConversationFollowsEveryChange) {
    const std::string room = "dm-alice-bob";
    auto polled = [&] {
        auto kept = app->chat.kept_whole(room);
        return kept ? *kept : std::string("<none kept>");
    };
    app->chat.add(room, "alice", "one", std::nullopt, std::nullopt, "10:00");
    app->chat.list(room, 0);
    EXPECT_EQ(polled(), R"({"messages":[{"id":1,"name":"alice","text":"one","time":"10:00"}],"last_id":1})");
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* answer;
    } steps[] = {
        {"a message", [&] { app->chat.add(room, "bob", "two", std::nullopt, std::nullopt, "10:01"); },
         R"({"messages":[{"id":1,"name":"alice","text":"one","time":"10:00"},{"id":2,"name":"bob","text":"two","time":"10:01"}],"last_id":2})"},
        {"a deletion", [&] { app->chat.remove(room, 1, "alice"); },
         R"({"messages":[{"id":2,"name":"bob","text":"two","time":"10:01"}],"last_id":2})"},
        {"a clear", [&] { app->chat.clear(room, "bob"); }, R"({"messages":[],"last_id":2})"},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(polled(), "<none kept>") << step.what;  // dropped with the change itself
        EXPECT_EQ(app->chat.list(room, 0), step.answer) << step.what;
        EXPECT_EQ(polled(), step.answer) << step.what;
    }
}

long file_size(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// The write-ahead log is copied back into the database by a thread of its own (not inside a
// commit, holding every query up): the database file must still grow as messages are stored.
TEST_F(ConversationAnswer, StoredMessagesReachTheDatabaseFileWithoutAClose) {
    const std::string db_file = cfg.data_dir + "/brisel.db";
    const long before = file_size(db_file);
    const std::string text(1000, 'x');
    for (int i = 0; i < 3000; ++i) app->chat.add("dm-alice-bob", "alice", text, std::nullopt, std::nullopt, "10:00");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (file_size(db_file) < before + (2 << 20) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(file_size(db_file), before + (2 << 20));
}

}  // namespace
}  // namespace brisel
