// Messages queued for the group commit: stored together, numbered per room in the order they
// were sent, one the database refuses fails alone, and the answer comes only after the flush.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app.hpp"
#include "fixture.hpp"

namespace brisel {
namespace {

class ChatQueue : public ::testing::Test {
protected:
    void SetUp() override {
        cfg.data_dir = dir.path() + "/data";
        app = std::make_unique<App>(cfg);
        ASSERT_FALSE(app->open().has_value());
    }
    std::shared_ptr<QueuedMessage> queue(const std::string& room, const std::string& name, const std::string& text) {
        auto m = std::make_shared<QueuedMessage>();
        m->room = room;
        m->name = name;
        m->text = text;
        m->time = "10:00";
        app->chat.queue(m);
        return m;
    }
    // Makes the database refuse messages with this text, as a full disk or a broken row would.
    void refuse_text(const std::string& text) {
        auto lock = app->db.lock();
        app->db.exec("CREATE TRIGGER refuse BEFORE INSERT ON messages WHEN NEW.text = '" + text +
                     "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    test::TempDir dir;
    Config cfg;
    std::unique_ptr<App> app;
};

TEST_F(ChatQueue, AGroupIsNumberedPerRoomInTheOrderSent) {
    app->chat.add("dm-alice-bob", "alice", "before", std::nullopt, std::nullopt, "09:00");
    app->chat.list("dm-alice-bob", 0);  // kept whole: the group must replace it
    std::vector<std::shared_ptr<QueuedMessage>> sent = {
        queue("dm-alice-bob", "bob", "one"), queue("dm-carl-dora", "carl", "first"),
        queue("dm-alice-bob", "alice", "two"), queue("dm-alice-bob", "bob", "three")};
    EXPECT_EQ(sent[0]->id, 0) << "nothing is stored before the group commit";
    EXPECT_EQ(app->chat.store_queued(), 4u);
    std::vector<std::int64_t> ids;
    for (const auto& m : sent) ids.push_back(m->id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 1, 3, 4}));
    EXPECT_EQ(app->chat.kept_whole("dm-alice-bob"), nullptr) << "the kept answer is dropped";
    EXPECT_EQ(app->chat.list("dm-alice-bob", 1),
              R"({"messages":[{"id":2,"name":"bob","text":"one","time":"10:00"},)"
              R"({"id":3,"name":"alice","text":"two","time":"10:00"},)"
              R"({"id":4,"name":"bob","text":"three","time":"10:00"}],"last_id":4})");
    EXPECT_EQ(app->chat.list("dm-carl-dora", 0),
              R"({"messages":[{"id":1,"name":"carl","text":"first","time":"10:00"}],"last_id":1})");
    EXPECT_EQ(app->chat.store_queued(), 0u) << "an empty queue stores nothing";
    EXPECT_EQ(ChatStore::message_json(*sent[2]).dump(), R"({"id":3,"name":"alice","text":"two","time":"10:00"})");
}

TEST_F(ChatQueue, AMessageTheDatabaseRefusesFailsAloneAndTakesNoId) {
    refuse_text("poison");
    auto a = queue("dm-alice-bob", "alice", "fine");
    auto b = queue("dm-alice-bob", "bob", "poison");
    auto c = queue("dm-alice-bob", "alice", "also fine");
    EXPECT_EQ(app->chat.store_queued(), 2u);
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 0);
    EXPECT_EQ(c->id, 2);
    EXPECT_EQ(app->chat.list("dm-alice-bob", 0),
              R"({"messages":[{"id":1,"name":"alice","text":"fine","time":"10:00"},)"
              R"({"id":2,"name":"alice","text":"also fine","time":"10:00"}],"last_id":2})");
}

// The sender's answer is written straight: it must read exactly as the JSON library printed it.
TEST_F(ChatQueue, TheSendersAnswerReadsAsTheLibraryPrintsIt) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> file, launch;
        const char* answer;
    } cases[] = {
        {"plain", "hi", std::nullopt, std::nullopt,
         R"({"ok":true,"id":7,"message":{"id":7,"name":"alice","text":"hi","time":"10:00"}})"},
        {"escapes and UTF-8", "say \"x\"\n\xc3\xa9", std::nullopt, std::nullopt,
         "{\"ok\":true,\"id\":7,\"message\":{\"id\":7,\"name\":\"alice\",\"text\":\"say \\\"x\\\"\\n\xc3\xa9\",\"time\":\"10:00\"}}"},
        {"file", "", std::string(R"({"name":"a.zip","size":3})"), std::nullopt,
         R"({"ok":true,"id":7,"message":{"id":7,"name":"alice","text":"","time":"10:00","file":{"name":"a.zip","size":3}}})"},
        {"launch", "play?", std::nullopt, std::string(R"({"game":"g","args":["-w"]})"),
         R"({"ok":true,"id":7,"message":{"id":7,"name":"alice","text":"play?","time":"10:00","launch":{"game":"g","args":["-w"]}}})"},
    };
    for (const auto& c : cases) {
        QueuedMessage m;
        m.room = "dm-alice-bob";
        m.name = "alice";
        m.text = c.text;
        m.time = "10:00";
        m.file = c.file;
        m.launch = c.launch;
        m.id = 7;
        EXPECT_EQ(ChatStore::sent_answer(m), c.answer) << c.what;
        ojson library = ojson::object();
        library["id"] = m.id;
        library["message"] = ChatStore::message_json(m);
        EXPECT_EQ(ChatStore::sent_answer(m), *Response::ok(library).body) << c.what;
    }
}

// The answer waits for the flush after the commit: a caller is told nothing before its message
// is stored, and what it is told is the stored message.
TEST_F(ChatQueue, TheFlushStoresWhatWasQueuedBeforeAnsweringIt) {
    struct Seen {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::int64_t> ids;
    } seen;
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                auto m = queue("dm-alice-bob", "alice", "m" + std::to_string(t) + "-" + std::to_string(i));
                app->log_flush.after_flush([m, &seen](bool durable) {
                    std::lock_guard lock(seen.mutex);
                    seen.ids.push_back(durable ? m->id : -1);
                    seen.changed.notify_all();
                });
            }
        });
    for (auto& s : senders) s.join();
    std::unique_lock lock(seen.mutex);
    seen.changed.wait(lock, [&] { return seen.ids.size() == 100; });
    std::sort(seen.ids.begin(), seen.ids.end());
    std::vector<std::int64_t> expected;
    for (std::int64_t id = 1; id <= 100; ++id) expected.push_back(id);
    EXPECT_EQ(seen.ids, expected);
}

}  // namespace
}  // namespace brisel

namespace brisel::test {
namespace {

// Over HTTP: many senders at once, each told the id its message got, none lost or doubled.
TEST_F(ServerTest, MessagesSentAtOnceAreAllStoredAndEachToldItsOwnId) {
    const std::string room = friends("alice", "bob");
    std::mutex mutex;
    std::vector<std::int64_t> ids;
    std::vector<std::string> failures;
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                const std::string text = "t" + std::to_string(t) + "m" + std::to_string(i);
                auto r = post("/chat/" + room, {{"name", t % 2 ? "bob" : "alice"}, {"text", text}});
                std::lock_guard lock(mutex);
                const auto answer = r.json_body();
                if (r.status != 200 || !answer.is_object() || answer["message"]["text"] != text ||
                    answer["message"]["id"] != answer["id"])
                    failures.push_back(std::to_string(r.status) + " " + r.body);
                else
                    ids.push_back(answer["id"].get<std::int64_t>());
            }
        });
    for (auto& s : senders) s.join();
    EXPECT_TRUE(failures.empty()) << failures.front();
    std::sort(ids.begin(), ids.end());
    std::vector<std::int64_t> expected;
    for (std::int64_t id = 1; id <= 40; ++id) expected.push_back(id);
    EXPECT_EQ(ids, expected);
    auto listed = fetch("/chat/" + room + "?after=0").json_body();
    EXPECT_EQ(listed["messages"].size(), 40u);
    EXPECT_EQ(listed["last_id"], 40);
}

}  // namespace
}  // namespace brisel::test
