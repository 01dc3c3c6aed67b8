// The two ring patterns: when each ring hits, how a hit swells and fades, and how long a cycle
// lasts. The synthesized ringer and the "Call" button's pulse both follow them.

export interface RingHit {
  readonly at: number;
  readonly strength: number;
}

export interface RingPattern {
  readonly hits: readonly RingHit[];
  readonly attack: number;
  readonly hold: number;
  readonly decay: number;
  readonly clipDuration: number;
  readonly visualDelay: number;
  readonly activeSmoothing: number;
}

export const PATTERN_A: RingPattern = {
  hits: [
    { at: 0.21, strength: 1 },
    { at: 0.63, strength: 0.9 },
    { at: 2.275, strength: 1 },
    { at: 2.695, strength: 0.9 },
    { at: 4.34, strength: 1 },
    { at: 4.76, strength: 0.9 },
  ],
  attack: 0.028,
  hold: 0.036,
  decay: 0.16,
  clipDuration: 6.3855,
  visualDelay: 0.018,
  activeSmoothing: 0.74,
};

export const PATTERN_B: RingPattern = {
  hits: [
    { at: 0.718, strength: 0.7 },
    { at: 1.018, strength: 0.9 },
    { at: 1.337, strength: 1 },
    { at: 1.656, strength: 0.88 },
    { at: 4.101, strength: 0.7 },
    { at: 4.401, strength: 0.9 },
    { at: 4.72, strength: 1 },
    { at: 5.039, strength: 0.88 },
  ],
  attack: 0.024,
  hold: 0.024,
  decay: 0.09,
  clipDuration: 7.4072,
  visualDelay: 0.009,
  activeSmoothing: 1,
};

/** When the last hit has faded, but at least half a second. */
export function patternLength(pattern: RingPattern): number {
  let end = 0.5;
  for (const hit of pattern.hits) end = Math.max(end, hit.at + pattern.visualDelay + pattern.attack + pattern.hold + pattern.decay);
  return end;
}

/** One ring cycle: the pattern or the sound (when its duration is known), plus a 0.9 s pause. */
export function cycleLength(pattern: RingPattern, duration?: number): number {
  const sound = duration !== undefined && duration > 0 ? duration : pattern.clipDuration;
  return Math.max(patternLength(pattern), sound, 0.5) + 0.9;
}

/** One hit's shape at `t` seconds after it starts: cubic rise, hold, cubic fall. */
export function hitEnvelope(pattern: RingPattern, t: number): number {
  if (t < 0) return 0;
  if (t < pattern.attack) {
    const u = t / pattern.attack;
    return 1 - (1 - u) ** 3;
  }
  if (t < pattern.attack + pattern.hold) return 1;
  const falling = t - pattern.attack - pattern.hold;
  if (falling < pattern.decay) {
    const v = falling / pattern.decay;
    return 1 - v ** 3;
  }
  return 0;
}

/** The pulse at `t` seconds into a cycle: the strongest hit there; nothing past the pattern. */
export function pulseAt(pattern: RingPattern, t: number): number {
  if (t < 0 || t > patternLength(pattern)) return 0;
  let pulse = 0;
  for (const hit of pattern.hits) pulse = Math.max(pulse, hit.strength * hitEnvelope(pattern, t - hit.at - pattern.visualDelay));
  return pulse;
}

/** The shown pulse after one more display frame. */
export function smoothPulse(pattern: RingPattern, shown: number, pulse: number): number {
  const s = pattern.activeSmoothing;
  return s < 0.999 ? shown * (1 - s) + pulse * s : pulse;
}

/** Indexes of the hits whose visible start falls in (from, to] seconds of a cycle (particle bursts). */
export function hitsStartedBetween(pattern: RingPattern, from: number, to: number): number[] {
  const started: number[] = [];
  pattern.hits.forEach((hit, index) => {
    const start = hit.at + pattern.visualDelay;
    if (start > from && start <= to) started.push(index);
  });
  return started;
}
