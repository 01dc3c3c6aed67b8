#pragma once
// Finds the audio server's name of a chosen microphone or speaker: by id, else by label.
#include <optional>
#include <string>

namespace brisel::voice {

enum class DeviceKind { Microphone, Speaker };

// The device name for pulsesrc/pulsesink, or nothing for the system default (nothing chosen,
// or the chosen device is gone).
std::optional<std::string> findAudioDevice(DeviceKind kind, const std::optional<std::string>& id,
                                           const std::optional<std::string>& label);

}  // namespace brisel::voice
