#pragma once
// Runs a function on a new thread with a given stack size and waits for it. The application
// context is built this way with an 8 MiB stack.
#include <cstddef>
#include <functional>

namespace brisel::shell {

inline constexpr std::size_t kContextStackBytes = 8u * 1024u * 1024u;

// False when the thread could not be created (the function did not run).
bool runOnThreadWithStack(std::size_t stackBytes, const std::function<void()>& work);

}  // namespace brisel::shell
