import { cycleLength, hitsStartedBetween, pulseAt, smoothPulse, type RingPattern } from './ringPatterns';

export interface PulseFrame {
  /** The shown pulse, 0..1. */
  readonly pulse: number;
  /** Hits that became visible since the last frame: each starts a burst of particles. */
  readonly bursts: number;
}

/** The "Call" button's ringing pulse, frame by frame, from the time ringing started. */
export class RingPulse {
  private shown = 0;
  private last = -1;

  constructor(private readonly pattern: RingPattern) {}

  /** `elapsed` seconds since ringing started; `duration` the ringtone's once known (else 0). */
  frame(elapsed: number, duration: number): PulseFrame {
    const cycle = cycleLength(this.pattern, duration > 0 ? duration : undefined);
    const t = elapsed % cycle;
    const from = this.last > t ? -1 : this.last;
    this.last = t;
    this.shown = smoothPulse(this.pattern, this.shown, pulseAt(this.pattern, t));
    return { pulse: this.shown, bursts: hitsStartedBetween(this.pattern, from, t).length };
  }
}
