import type { VoiceState } from '../types';

/**
 * Says each voice state error once, when it is set: the same error seen again in later
 * snapshots (redraws of other things) is not repeated, but a call that fails the same way twice
 * is told twice.
 */
export class VoiceErrorNotice {
  private last: VoiceState | null = null;

  constructor(private readonly show: (text: string) => void) {}

  see(voice: VoiceState): void {
    const before = this.last;
    this.last = voice;
    if (voice === before || !voice.error) return;
    if (before && before.phase === 'idle' && before.error === voice.error) return;
    this.show(voice.error);
  }
}
