// Which of the call bar's two meters ("Mic", "Incoming") are live. In the webview the meters
// read the streams; on native voice engine hosts the engine reports the levels instead.
import type { VoiceState } from '../types';

export interface MeterActivity {
  readonly mic: boolean;
  readonly incoming: boolean;
}

function hasLiveAudio(stream: MediaStream | null): boolean {
  return !!stream && stream.getAudioTracks().some((track) => track.readyState === 'live');
}

export function meterActivity(state: VoiceState, muted: boolean, local: MediaStream | null, remote: MediaStream | null): MeterActivity {
  const { phase } = state;
  if (phase === 'idle') return { mic: false, incoming: false };
  const ringing = phase === 'ringing-out' || phase === 'ringing-in';
  if (state.nativeVoice) {
    return { mic: !muted && phase !== 'ringing-in', incoming: phase === 'active' };
  }
  return { mic: !muted && !!local && local.getAudioTracks().length > 0, incoming: !ringing && hasLiveAudio(remote) };
}
