import type { VoiceSettings } from '../realtime/types';
import type { Settings } from './settingsObject';

/** The microphone and speaker choices of the settings, as the voice call asks for them. */
export function voiceSettingsOf(settings: Settings): VoiceSettings {
  return {
    voiceIsolation: settings.voiceIsolation,
    noiseSuppression: settings.noiseSuppression,
    echoCancellation: settings.echoCancellation,
    autoGainControl: settings.autoGainControl,
    micDeviceId: settings.micDeviceId,
    speakerDeviceId: settings.speakerDeviceId,
  };
}
