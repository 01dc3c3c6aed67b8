#pragma once
// The facilities command handlers need (input sink, HTTP, processes, clock...). Each subsystem
// adds its member here; the shell and brisel-cli use defaultServices(), tests build their own
// with fakes where the real thing cannot run on this machine.
#include <memory>

namespace brisel {

class InputSink;

struct Services {
  std::shared_ptr<InputSink> inputSink;
};

// The process-wide real facilities of this build (created on first use).
Services& defaultServices();

}  // namespace brisel
