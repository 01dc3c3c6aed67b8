#pragma once
// Runs command calls off the caller's thread: each call on a worker of its own, the two input
// commands on one serial lane (batches keep their order and never interleave), the voice commands
// on another, the network probe on a small blocking pool. `done` is called exactly once, on the
// thread that ran the call; the shell hands it back to its UI loop.
#include "native/bridge/command_table.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brisel {

// Lives for the whole process in the shell: worker threads of running calls refer to it.
class CommandRunner {
 public:
  using Done = std::function<void(Answer)>;

  explicit CommandRunner(Services& services, unsigned probePoolSize = 2);
  ~CommandRunner();
  CommandRunner(const CommandRunner&) = delete;
  CommandRunner& operator=(const CommandRunner&) = delete;

  void submit(std::string name, std::string argsText, Injected injected, Done done);

 private:
  struct Job {
    std::string name, args;
    Injected injected;
    Done done;
  };
  class SerialQueue {
   public:
    explicit SerialQueue(unsigned threads);
    ~SerialQueue();
    void push(std::function<void()> task);

   private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
  };

  void run(Job& job);

  Services& services_;
  SerialQueue inputLane_;
  SerialQueue probePool_;
  SerialQueue voiceLane_;
};

}  // namespace brisel
