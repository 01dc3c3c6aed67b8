import type { VoiceSettings } from '../types';

/** The audio constraints of the voice settings; voice isolation is a stronger noise suppression. */
export function microphoneAudioConstraints(settings: VoiceSettings): MediaTrackConstraints {
  const audio: MediaTrackConstraints = {
    echoCancellation: settings.echoCancellation,
    noiseSuppression: settings.voiceIsolation || settings.noiseSuppression,
    autoGainControl: settings.autoGainControl,
  };
  if (settings.micDeviceId !== '') audio.deviceId = { exact: settings.micDeviceId };
  return audio;
}

export function microphoneConstraints(settings: VoiceSettings): MediaStreamConstraints {
  return { audio: microphoneAudioConstraints(settings), video: false };
}

export function stopStream(stream: MediaStream | null): void {
  if (!stream) return;
  for (const track of stream.getTracks()) track.stop();
}
