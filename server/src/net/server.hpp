#pragma once
// Runs the server until SIGINT/SIGTERM, then shuts down gracefully: stop accepting, finish
// answers in flight (within the grace period), close sockets, close the database.
#include "app.hpp"

namespace brisel {
int run_server(App& app);
}
