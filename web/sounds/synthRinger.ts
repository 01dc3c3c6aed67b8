import type { NotePlan } from './notes';
import { playNote } from './notes';
import { cycleLength, type RingPattern } from './ringPatterns';

/** The ringer's loudness: the ringtone's 0.36, brought down to a bell's share and at most 0.18. */
export const RINGER_MASTER_GAIN = Math.min(0.18, 0.36 * 0.42);

/** One cycle's notes from `t0`: even hits a sine at 880 Hz, odd hits a triangle at 1174.66 Hz. */
export function ringerNotes(pattern: RingPattern, t0: number): NotePlan[] {
  return pattern.hits.map((hit, index) => {
    const start = t0 + hit.at + pattern.visualDelay;
    const endAt = start + Math.max(0.08, pattern.attack + pattern.hold + Math.min(pattern.decay, 0.14));
    return {
      type: index % 2 === 0 ? 'sine' : 'triangle',
      frequency: index % 2 === 0 ? 880 : 1174.66,
      start,
      from: 0.0001,
      peak: Math.max(0.025, hit.strength * 0.13),
      peakAt: start + 0.018,
      to: 0.0001,
      endAt,
      stopAt: endAt + 0.02,
    };
  });
}

/** How often the ringer starts a cycle, in milliseconds. */
export function ringerPeriodMs(pattern: RingPattern): number {
  return Math.max(cycleLength(pattern) * 1000, 500);
}

/** Rings a pattern on an audio context of its own until stopped (stopping closes the context). */
export function startSynthRinger(pattern: RingPattern, createContext: () => AudioContext | null): () => void {
  let context: AudioContext | null = null;
  try {
    context = createContext();
  } catch {
    context = null;
  }
  if (!context) return () => undefined;
  const ctx = context;
  const master = ctx.createGain();
  master.gain.value = RINGER_MASTER_GAIN;
  master.connect(ctx.destination);
  const ring = () => {
    try {
      if (ctx.state === 'suspended') void ctx.resume().catch(() => undefined);
      for (const note of ringerNotes(pattern, ctx.currentTime + 0.035)) playNote(ctx, master, note);
    } catch {
      // a closed context: the stop below ends the timer
    }
  };
  ring();
  const timer = setInterval(ring, ringerPeriodMs(pattern));
  let stopped = false;
  return () => {
    if (stopped) return;
    stopped = true;
    clearInterval(timer);
    void ctx.close().catch(() => undefined);
  };
}
