#pragma once
#include "store/db.hpp"

namespace brisel {
// Creates every table the server keeps (idempotent). Call with the lock held.
void create_schema(Db& db);
}
