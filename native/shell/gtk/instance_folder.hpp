#pragma once
// Where the single-instance lock and socket live: $XDG_RUNTIME_DIR when it names an existing
// absolute folder, otherwise a per-user folder in /tmp created with mode 0700. A /tmp folder that is not
// ours, not a real folder, or open to others is refused (another user could otherwise plant a
// socket and receive our hand-over).
#include "native/platform/env.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace brisel::shell {

struct InstanceFolder {
  std::filesystem::path folder;
  std::string error;  // set when no usable folder exists
};

InstanceFolder instanceFolder(const platform::EnvLookup& env, uid_t uid,
                              const std::filesystem::path& tmp = "/tmp");

}  // namespace brisel::shell
