import type { RealtimeSnapshot } from '../types';
import { meterActivity } from '../voice/meterActivity';
import { LevelMeter } from './LevelMeter';
import type { VoiceControls } from './realtimeView';
import { useStreamLevel, type LevelSource } from './useStreamLevel';

export interface CallBarProps {
  readonly snapshot: RealtimeSnapshot;
  readonly voice: VoiceControls;
  /** The call's friend as shown: display name, else user name. */
  readonly name: string;
  readonly levels: LevelSource;
}

/** Shown while a call rings out, connects or runs (the window shows it only with a conversation open). */
export function CallBar({ snapshot, voice, name, levels }: CallBarProps) {
  const { phase, nativeVoice } = snapshot.voice;
  const ringingOut = phase === 'ringing-out';
  const local = voice.localStream;
  const remote = voice.remoteStream;
  const { mic: micActive, incoming: incomingActive } = meterActivity(snapshot.voice, snapshot.muted, local, remote);
  const micLevel = useStreamLevel(levels, nativeVoice ? null : local, micActive);
  const incomingLevel = useStreamLevel(levels, nativeVoice ? null : remote, incomingActive);

  if (phase === 'idle' || phase === 'ringing-in') return null;
  return (
    <div className="call-bar" role="region" aria-label="Voice call" data-phase={phase}>
      <span className="call-bar__dot" aria-hidden="true" />
      <span className="call-bar__name">{ringingOut ? `Calling ${name}` : name}</span>
      <LevelMeter label="Mic" level={nativeVoice ? (micActive ? snapshot.voice.micLevel : 0) : micLevel} active={micActive} />
      <LevelMeter label="Incoming" level={nativeVoice ? (incomingActive ? snapshot.voice.incomingLevel : 0) : incomingLevel} active={incomingActive} />
      <button type="button" className="button button--small" aria-pressed={snapshot.muted} onClick={() => voice.toggleMute()}>
        {snapshot.muted ? 'Unmute' : 'Mute'}
      </button>
      <button type="button" className="button button--small button--danger" onClick={() => (ringingOut ? voice.cancel() : voice.endCall())}>
        {ringingOut ? 'End' : 'End call'}
      </button>
    </div>
  );
}
