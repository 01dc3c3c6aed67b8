#pragma once
// Conversation messages and read marks, per room.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "response.hpp"
#include "store/conversation_answers.hpp"
#include "store/db.hpp"

namespace brisel {

enum class DeleteMessage { deleted, not_found, not_yours };

// A message waiting for the next group commit; `id` is set once it is stored and stays 0 when
// the database refused it.
struct QueuedMessage {
    std::string room, name, text, time;
    std::optional<std::string> file, launch;
    std::int64_t id = 0;
};

class ChatStore {
public:
    explicit ChatStore(Db& db) : db_(db) {}

    // Stores one message at once under the room's next id and answers it as the list shows it
    // (for filling a data folder; senders go through queue). The commit skips its own disk
    // flush: a caller that tells anyone the message is stored waits for App::log_flush first.
    ojson add(const std::string& room, const std::string& name, const std::string& text,
              const std::optional<std::string>& file_json, const std::optional<std::string>& launch_json,
              const std::string& time);
    // Leaves the message for store_queued, which the flushing thread runs before each disk
    // flush: the messages sent meanwhile go in as one transaction, one commit for all of them,
    // and no I/O thread waits on the database for its own.
    void queue(std::shared_ptr<QueuedMessage> message);
    // Stores every queued message; a message the database refuses keeps id 0 and the others
    // still go in. Answers how many were stored.
    std::size_t store_queued();
    // The message as the list shows it, once stored.
    static ojson message_json(const QueuedMessage& message);
    // The answer to its sender, {"ok":true,"id":N,"message":{...}}, as the JSON text the JSON
    // library would print: written straight, as every message of a group is answered on the
    // one flushing thread.
    static std::string sent_answer(const QueuedMessage& message);
    // {"messages": [...], "last_id": N} for ids above `after`, as the JSON text of the answer:
    // every open conversation polls it whole, so it is written straight from the rows.
    std::string list(const std::string& room, std::int64_t after);
    // The whole conversation (after 0) as the last list wrote it, while the room has not
    // changed since; null otherwise.
    std::shared_ptr<const std::string> kept_whole(const std::string& room) const { return answers_.find(room); }
    DeleteMessage remove(const std::string& room, std::int64_t id, const std::string& name);
    std::int64_t clear(const std::string& room, const std::string& name);
    void mark_read(const std::string& room, const std::string& name, std::int64_t last_id);
    ojson reads(const std::string& room);

private:
    std::int64_t insert(const std::string& room, const std::string& name, const std::string& text,
                        const std::optional<std::string>& file_json, const std::optional<std::string>& launch_json,
                        const std::string& time);

    Db& db_;
    ConversationAnswers answers_;
    std::mutex queue_mutex_;
    std::vector<std::shared_ptr<QueuedMessage>> queued_;
};

}  // namespace brisel
