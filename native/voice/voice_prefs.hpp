#pragma once
// The voice settings the engine applies to the microphone and the speaker of a call.
#include <optional>
#include <string>

namespace brisel::voice {

struct VoicePrefs {
  bool noiseSuppression = true;
  bool echoCancellation = true;
  bool autoGain = false;
  bool voiceIsolation = true;
  // Empty: the system's default device. The id is tried first, then the label.
  std::optional<std::string> micDeviceId;
  std::optional<std::string> micDeviceLabel;
  std::optional<std::string> speakerDeviceId;
  std::optional<std::string> speakerDeviceLabel;

  // Voice isolation is the strongest noise suppression; either one turns suppression on.
  bool suppressesNoise() const { return noiseSuppression || voiceIsolation; }

  bool operator==(const VoicePrefs&) const = default;
};

}  // namespace brisel::voice
