#pragma once
// The closed table of the fifteen commands the web content can call, the Linux build's media
// commands beside them, and dispatch of one call.
// Plain C++ with no GUI: shared by the desktop shell, brisel-cli and the tests.
#include "native/bridge/answer.hpp"
#include "native/bridge/arguments.hpp"
#include "native/bridge/services.hpp"

#include <span>
#include <string_view>

namespace brisel {

// Opaque handles owned by the shell. brisel-cli has neither; commands that need one say so.
struct WindowHandle;
struct AppHandle;

struct Injected {
  WindowHandle* window = nullptr;  // owner of the file dialog (pick_artifact_paths)
  AppHandle* app = nullptr;        // restart and exit (install_brisel_update)
};

struct CallContext {
  Injected injected;
  Services& services;
};

// Where a call runs: never on the UI thread. The two input commands share one serial lane so
// their batches never interleave; the network probe runs on the blocking pool.
// The voice commands share a serial lane of their own: a remote description must be applied before
// the candidates that follow it.
enum class Lane { Worker, InputSerial, ProbePool, VoiceSerial };

using Handler = Answer (*)(const Arguments&, const CallContext&);

struct Command {
  std::string_view name;
  Lane lane;
  Handler handler;
};

// The fifteen commands every build has.
std::span<const Command> commandTable();
// The media commands only the Linux build has (its webview cannot capture a screen or hold a
// WebRTC call): native_screen_start/stop and the seven voice_* commands. Empty elsewhere.
std::span<const Command> platformCommandTable();

// Exact, case-sensitive lookup in both tables; nullptr for a name outside them.
const Command* findCommand(std::string_view name);

// The bridge's error for a name outside the table.
std::string unknownCommandError(std::string_view name);

// Looks the name up, decodes the arguments in the listed order, runs the handler on the calling
// thread and answers exactly once. Never throws.
Answer dispatch(std::string_view name, std::string_view argsText, const CallContext& context);

}  // namespace brisel
