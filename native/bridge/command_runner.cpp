#include "native/bridge/command_runner.hpp"

namespace brisel {

CommandRunner::SerialQueue::SerialQueue(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) {
    threads_.emplace_back([this] {
      for (;;) {
        std::function<void()> task;
        {
          std::unique_lock lock(mutex_);
          wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
          if (tasks_.empty()) return;  // stopping and drained
          task = std::move(tasks_.front());
          tasks_.pop_front();
        }
        task();
      }
    });
  }
}

CommandRunner::SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void CommandRunner::SerialQueue::push(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

CommandRunner::CommandRunner(Services& services, unsigned probePoolSize)
    : services_(services), inputLane_(1), probePool_(probePoolSize), voiceLane_(1) {}

CommandRunner::~CommandRunner() = default;

void CommandRunner::run(Job& job) {
  CallContext context{job.injected, services_};
  job.done(dispatch(job.name, job.args, context));
}

void CommandRunner::submit(std::string name, std::string argsText, Injected injected, Done done) {
  const Command* command = findCommand(name);
  Lane lane = command ? command->lane : Lane::Worker;
  auto job = std::make_shared<Job>(Job{std::move(name), std::move(argsText), injected, std::move(done)});
  switch (lane) {
    case Lane::InputSerial:
      inputLane_.push([this, job] { run(*job); });
      break;
    case Lane::ProbePool:
      probePool_.push([this, job] { run(*job); });
      break;
    case Lane::VoiceSerial:
      voiceLane_.push([this, job] { run(*job); });
      break;
    case Lane::Worker:
      // A thread per call: commands such as a game download may block for minutes and must not
      // hold up the others.
      std::thread([this, job] { run(*job); }).detach();
      break;
  }
}

}  // namespace brisel
