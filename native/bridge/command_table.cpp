#include "native/bridge/command_table.hpp"

#include "native/bridge/command_handlers.hpp"

#include <array>

namespace brisel {
namespace {

using namespace handlers;

constexpr std::array<Command, 15> kTable{{
    {"detect_games", Lane::Worker, detectGames},
    {"detect_game_paths", Lane::Worker, detectGamePaths},
    {"publish_game", Lane::Worker, publishGame},
    {"launch_game", Lane::Worker, launchGame},
    {"stop_game", Lane::Worker, stopGame},
    {"network_probe", Lane::ProbePool, networkProbe},
    {"system_identity", Lane::Worker, systemIdentity},
    {"open_auto_fix", Lane::Worker, openAutoFix},
    {"open_artifact", Lane::Worker, openArtifact},
    {"pick_artifact_paths", Lane::Worker, pickArtifactPaths},
    {"upload_artifact_paths", Lane::Worker, uploadArtifactPaths},
    {"remote_control_input", Lane::InputSerial, remoteControlInput},
    {"remote_control_input_batch", Lane::InputSerial, remoteControlInputBatch},
    {"check_brisel_update", Lane::Worker, checkBriselUpdate},
    {"install_brisel_update", Lane::Worker, installBriselUpdate},
}};

#if defined(__linux__)
constexpr std::array<Command, 9> kPlatformTable{{
    {"native_screen_start", Lane::Worker, nativeScreenStart},
    {"native_screen_stop", Lane::Worker, nativeScreenStop},
    {"voice_set_prefs", Lane::VoiceSerial, voiceSetPrefs},
    {"voice_start_offer", Lane::VoiceSerial, voiceStartOffer},
    {"voice_start_answer", Lane::VoiceSerial, voiceStartAnswer},
    {"voice_set_remote_sdp", Lane::VoiceSerial, voiceSetRemoteSdp},
    {"voice_add_remote_ice", Lane::VoiceSerial, voiceAddRemoteIce},
    {"voice_set_muted", Lane::VoiceSerial, voiceSetMuted},
    {"voice_hangup", Lane::VoiceSerial, voiceHangup},
}};
#else
constexpr std::array<Command, 0> kPlatformTable{};
#endif

}  // namespace

std::span<const Command> commandTable() { return kTable; }

std::span<const Command> platformCommandTable() { return kPlatformTable; }

const Command* findCommand(std::string_view name) {
  for (const Command& command : kTable)
    if (command.name == name) return &command;
  for (const Command& command : kPlatformTable)
    if (command.name == name) return &command;
  return nullptr;
}

std::string unknownCommandError(std::string_view name) {
  return "Unknown command \"" + std::string(name) + "\".";
}

Answer dispatch(std::string_view name, std::string_view argsText, const CallContext& context) {
  const Command* command = findCommand(name);
  if (!command) return Answer::error(unknownCommandError(name));
  try {
    Arguments args = Arguments::parse(command->name, argsText);
    return command->handler(args, context);
  } catch (const ArgumentError& e) {
    return Answer::error(e.what());
  } catch (const std::exception& e) {
    // A handler bug must still answer once and leave the bridge usable.
    return Answer::error(std::string(command->name) + " failed: " + e.what());
  } catch (...) {
    return Answer::error(std::string(command->name) + " failed.");
  }
}

namespace handlers {

Answer notAvailableYet(const Arguments& args) {
  return Answer::error(args.command() + " is not available yet.");
}

}  // namespace handlers
}  // namespace brisel
