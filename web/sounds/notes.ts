// Short synthesized notes: the call tones, the synthesized ringer and the speaker test are all
// one oscillator through a gain that rises and falls exponentially.

export interface NotePlan {
  readonly type: OscillatorType;
  readonly frequency: number;
  readonly start: number;
  /** The gain starts at `from`, reaches `peak` at `peakAt`, falls to `to` at `endAt`. */
  readonly from: number;
  readonly peak: number;
  readonly peakAt: number;
  readonly to: number;
  readonly endAt: number;
  readonly stopAt: number;
}

/** Answer: C5 then G5, rising; end: E5 then G4, falling. The second note starts 0.16 x 0.82 s later. */
export function callToneNotes(kind: 'answer' | 'end', t0: number): NotePlan[] {
  const frequencies = kind === 'answer' ? [523.25, 783.99] : [659.25, 392];
  return frequencies.map((frequency, index) => {
    const start = t0 + index * 0.16 * 0.82;
    const endAt = start + 0.16 + 0.14;
    return { type: 'sine', frequency, start, from: 0.0001, peak: 0.16, peakAt: start + 0.025, to: 0.0001, endAt, stopAt: endAt + 0.02 };
  });
}

/** The speaker test's beep: 880 Hz from 0.35 down to 0.001 over 0.55 s. */
export function speakerTestNote(t0: number): NotePlan {
  return { type: 'sine', frequency: 880, start: t0, from: 0.35, peak: 0.35, peakAt: t0, to: 0.001, endAt: t0 + 0.55, stopAt: t0 + 0.55 };
}

export function playNote(context: BaseAudioContext, output: AudioNode, note: NotePlan): OscillatorNode {
  const oscillator = context.createOscillator();
  oscillator.type = note.type;
  oscillator.frequency.value = note.frequency;
  const gain = context.createGain();
  gain.gain.setValueAtTime(note.from, note.start);
  if (note.peakAt > note.start) gain.gain.exponentialRampToValueAtTime(note.peak, note.peakAt);
  gain.gain.exponentialRampToValueAtTime(note.to, note.endAt);
  oscillator.connect(gain);
  gain.connect(output);
  oscillator.start(note.start);
  oscillator.stop(note.stopAt);
  oscillator.onended = () => {
    oscillator.disconnect();
    gain.disconnect();
  };
  return oscillator;
}
