#include "store/schema.hpp"

namespace brisel {

void create_schema(Db& db) {
    db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS users (
  name TEXT PRIMARY KEY,
  display TEXT NOT NULL DEFAULT '',
  role TEXT NOT NULL DEFAULT 'user',
  pw_hash TEXT NOT NULL,
  avatar TEXT,
  ip TEXT,
  last_seen INTEGER,
  created REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS friendships (
  a TEXT NOT NULL, b TEXT NOT NULL, created REAL NOT NULL,
  PRIMARY KEY (a, b)
);
-- The friend list looks a name up on either side of the pair.
CREATE INDEX IF NOT EXISTS friendships_b ON friendships (b);
CREATE TABLE IF NOT EXISTS friend_requests (
  from_name TEXT NOT NULL, to_name TEXT NOT NULL, created REAL NOT NULL,
  PRIMARY KEY (from_name, to_name)
);
CREATE INDEX IF NOT EXISTS friend_requests_to ON friend_requests (to_name);
CREATE TABLE IF NOT EXISTS room_counters (
  room TEXT PRIMARY KEY, last_id INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS messages (
  room TEXT NOT NULL, id INTEGER NOT NULL, name TEXT NOT NULL, text TEXT NOT NULL,
  time TEXT NOT NULL, file TEXT, launch TEXT, created REAL NOT NULL,
  PRIMARY KEY (room, id)
);
CREATE TABLE IF NOT EXISTS reads (
  room TEXT NOT NULL, name TEXT NOT NULL, last_id INTEGER NOT NULL,
  PRIMARY KEY (room, name)
);
CREATE TABLE IF NOT EXISTS files (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  room TEXT NOT NULL, name TEXT NOT NULL, size INTEGER NOT NULL, owner TEXT NOT NULL,
  created REAL NOT NULL,
  UNIQUE (room, name)
);
CREATE TABLE IF NOT EXISTS grants (
  room TEXT NOT NULL, feature TEXT NOT NULL, name TEXT NOT NULL, allow INTEGER NOT NULL,
  PRIMARY KEY (room, feature, name)
);
CREATE TABLE IF NOT EXISTS room_state (
  room TEXT PRIMARY KEY, call_leader TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS game_packages (
  game_id TEXT NOT NULL, platform TEXT NOT NULL, version TEXT NOT NULL,
  game TEXT NOT NULL, launch TEXT NOT NULL, size INTEGER NOT NULL, sha256 TEXT NOT NULL,
  file TEXT NOT NULL, created REAL NOT NULL,
  PRIMARY KEY (game_id, platform, version)
);
)SQL");
}

}  // namespace brisel
