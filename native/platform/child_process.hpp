#pragma once
// Child processes that are kept track of: started with an argument list and a working folder,
// and later terminated and waited for. Unlike startDetached (process.hpp) the child is not
// reaped in the background, so its id stays its own until it is waited for here.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace brisel::platform {

class ChildProcess {
 public:
  virtual ~ChildProcess() = default;  // releases the handles; the process keeps running
  virtual long pid() const = 0;
  // Ends the process and waits for it; failures are ignored and a process that has already
  // exited counts as ended.
  virtual void terminateAndWait() = 0;
  // True once the process has ended by itself (it is then reaped, not left as a zombie).
  virtual bool hasExited() const { return false; }
};

struct ChildStart {
  std::unique_ptr<ChildProcess> child;
  std::string error;  // the system's text when the start failed
  bool notExecutable = false;  // the program exists but the system refused to run it
};

// Starts `program` (a full path, not looked up on PATH) with `args`, in `workingFolder` (a normal
// window on Windows). It gets no standard input; its output and errors go to `outputFile`
// (emptied first) or, when that is empty or cannot be opened, nowhere. A child that ends by
// itself is reaped at once.
ChildStart startChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& workingFolder, const std::filesystem::path& outputFile = {});

struct RunResult {
  bool started = false;
  int exitCode = -1;
  std::string error;  // the system's text when the start failed
};

// Starts `program` (looked up on PATH when it has no folder part) without a console window and
// waits for it to end.
RunResult runAndWait(const std::string& program, const std::vector<std::string>& args);

}  // namespace brisel::platform
