import type { VoicePhase } from '../types';

/** The conversation header's "Call": disabled while a call is under way, pulsing while it rings. */
export function CallButton({ phase, onCall }: { phase: VoicePhase; onCall(): void }) {
  const busy = phase !== 'idle';
  const ringing = phase === 'ringing-out' || phase === 'ringing-in';
  return (
    <button
      type="button"
      className="button button--small call-button"
      data-ringing={ringing}
      title={busy ? 'Voice call already active' : 'Start call'}
      disabled={busy}
      onClick={onCall}
    >
      Call
    </button>
  );
}
