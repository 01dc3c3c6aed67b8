#pragma once
// The facilities command handlers need (input sink, HTTP, processes, clock...). Each subsystem
// adds its member here; the shell and brisel-cli use defaultServices(), tests build their own
// with fakes where the real thing cannot run on this machine.
#include "native/artifacts/file_picker.hpp"

#include <functional>
#include <memory>
#include <string>

namespace brisel {

class InputSink;

// Hands a native event (a name such as "voice://state" and its JSON payload text) to the page.
// Callable from any thread; the shell delivers on its UI thread, brisel-cli prints it.
using EventSink = std::function<void(std::string name, std::string payload)>;

struct Services {
  std::shared_ptr<InputSink> inputSink;
  // Set once at start-up, before any command runs. Empty: events are dropped.
  EventSink events = {};
  // The desktop shell's file dialog (Linux; set at start-up). Empty in brisel-cli.
  artifacts::FilePicker pickFiles = {};
  // Asks the desktop shell to end with code 0, from any thread (install_brisel_update after its
  // hand-over). Empty in brisel-cli.
  std::function<void()> requestExit = {};

  void emit(std::string name, std::string payload) const {
    if (events) events(std::move(name), std::move(payload));
  }
};

// The process-wide real facilities of this build (created on first use).
Services& defaultServices();

}  // namespace brisel
