#pragma once
// Starting outside programs: an argument list (never a shell line), an optional working folder.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brisel::platform {

struct StartedProcess {
  long pid = 0;  // process id (Windows: the process id too)
};

struct ProcessResult {
  std::optional<StartedProcess> process;
  std::string error;  // the system's error text when the start failed
};

// Starts `argv[0]` (looked up on PATH when it has no folder part) with the given arguments and
// does not wait for it. On Linux the child is reaped in the background so it never lingers as a
// zombie.
ProcessResult startDetached(const std::vector<std::string>& argv,
                            const std::optional<std::filesystem::path>& workingFolder = std::nullopt);

// Full path of a program found on PATH, if any.
std::optional<std::filesystem::path> findOnPath(const std::string& program);

}  // namespace brisel::platform
