import { describe, expect, it } from 'vitest';
import { callToneNotes, speakerTestNote } from './notes';
import { PATTERN_A, PATTERN_B, cycleLength, hitEnvelope, hitsStartedBetween, patternLength, pulseAt, smoothPulse } from './ringPatterns';
import { selectedRingtone } from './ringtones';
import { RINGER_MASTER_GAIN, ringerNotes, ringerPeriodMs } from './synthRinger';

const close = (actual: number | undefined, expected: number) => expect(actual).toBeCloseTo(expected, 9);

describe('ring pattern lengths', () => {
  it.each([
    { name: 'A', pattern: PATTERN_A, length: 5.002, cycle: 7.2855, withShort: 5.902, withLong: 10.9, period: 7285.5 },
    { name: 'B', pattern: PATTERN_B, length: 5.186, cycle: 8.3072, withShort: 6.086, withLong: 10.9, period: 8307.2 },
  ])('pattern $name', ({ pattern, length, cycle, withShort, withLong, period }) => {
    close(patternLength(pattern), length);
    close(cycleLength(pattern), cycle);
    close(cycleLength(pattern, 3), withShort);
    close(cycleLength(pattern, 10), withLong);
    close(ringerPeriodMs(pattern), period);
  });

  it('is at least half a second', () => {
    const tiny = { ...PATTERN_A, hits: [{ at: 0.1, strength: 1 }] };
    close(patternLength(tiny), 0.5);
    close(cycleLength(tiny, 0.2), 1.4);
  });
});

describe('hit envelope and pulse', () => {
  it.each([
    [-0.001, 0],
    [0, 0],
    [0.014, 0.875],
    [0.028, 1],
    [0.05, 1],
    [0.064, 1],
    [0.144, 0.875],
    [0.224, 0],
    [1, 0],
  ])('pattern A envelope at %s s is %s', (t, value) => close(hitEnvelope(PATTERN_A, t), value));

  it.each([
    { t: 0.242, pulse: 0.875 },
    { t: 0.662, pulse: 0.7875 },
    { t: 1.5, pulse: 0 },
    { t: 4.828, pulse: 0.9 },
    { t: 6, pulse: 0 },
  ])('pattern A pulse at $t s is $pulse', ({ t, pulse }) => close(pulseAt(PATTERN_A, t), pulse));

  it('pattern B pulse follows its own timing', () => {
    // 1.337 + 0.009 + 0.012 (half the attack)
    close(pulseAt(PATTERN_B, 1.358), 0.875);
  });

  it('smooths pattern A by 0.74 per frame and follows pattern B exactly', () => {
    close(smoothPulse(PATTERN_A, 0, 1), 0.74);
    close(smoothPulse(PATTERN_A, 0.5, 0), 0.13);
    close(smoothPulse(PATTERN_B, 0.2, 0.9), 0.9);
  });

  it('names the hits that became visible between two frames', () => {
    expect(hitsStartedBetween(PATTERN_A, 0.2, 0.25)).toEqual([0]);
    expect(hitsStartedBetween(PATTERN_A, 0, 5)).toEqual([0, 1, 2, 3, 4, 5]);
    expect(hitsStartedBetween(PATTERN_A, 0.228, 0.6)).toEqual([]);
  });
});

describe('synthesized notes', () => {
  it('rings pattern A from t0: sine and triangle in turn, peaks from the strengths', () => {
    close(RINGER_MASTER_GAIN, 0.1512);
    const notes = ringerNotes(PATTERN_A, 10);
    expect(notes).toHaveLength(6);
    expect(notes.map((n) => n.type)).toEqual(['sine', 'triangle', 'sine', 'triangle', 'sine', 'triangle']);
    expect(notes.map((n) => n.frequency)).toEqual([880, 1174.66, 880, 1174.66, 880, 1174.66]);
    const [first, second] = notes;
    close(first?.start, 10.228);
    close(first?.from, 0.0001);
    close(first?.peak, 0.13);
    close(first?.peakAt, 10.246);
    close(first?.endAt, 10.432);
    close(first?.stopAt, 10.452);
    close(second?.peak, 0.117);
  });

  it('keeps pattern B notes at least 0.025 loud and 0.08 s long', () => {
    const weak = { ...PATTERN_B, hits: [{ at: 0, strength: 0.1 }], attack: 0.01, hold: 0.01, decay: 0.01 };
    const [note] = ringerNotes(weak, 0);
    close(note?.peak, 0.025);
    close(note?.endAt, 0.089);
    const [first] = ringerNotes(PATTERN_B, 0);
    close(first?.peak, 0.091);
    close(first?.endAt, 0.865);
  });

  it.each([
    { kind: 'answer' as const, frequencies: [523.25, 783.99] },
    { kind: 'end' as const, frequencies: [659.25, 392] },
  ])('plays the $kind tone as two notes 0.1312 s apart', ({ kind, frequencies }) => {
    const notes = callToneNotes(kind, 2);
    expect(notes.map((n) => n.frequency)).toEqual(frequencies);
    expect(notes.map((n) => n.type)).toEqual(['sine', 'sine']);
    close(notes[0]?.start, 2);
    close(notes[0]?.peak, 0.16);
    close(notes[0]?.peakAt, 2.025);
    close(notes[0]?.endAt, 2.3);
    close(notes[0]?.stopAt, 2.32);
    close(notes[1]?.start, 2.1312);
    close(notes[1]?.endAt, 2.4312);
  });

  it('beeps the speaker test at 880 Hz from 0.35 to 0.001 over 0.55 s', () => {
    const note = speakerTestNote(1);
    expect([note.frequency, note.from, note.to]).toEqual([880, 0.35, 0.001]);
    close(note.endAt, 1.55);
  });
});

describe('the chosen ringtone', () => {
  it.each([
    { settings: { ringtone: 'mgs-phone', customRingtoneName: '', customRingtoneDataUrl: '' }, label: 'Solid Snake', url: '/sounds/mgs-phone.wav', b: false },
    { settings: { ringtone: 'ffvii-phs', customRingtoneName: '', customRingtoneDataUrl: '' }, label: 'FFVII PHS', url: '/sounds/ffvii-phs.wav', b: true },
    { settings: { ringtone: 'custom', customRingtoneName: 'bell.ogg', customRingtoneDataUrl: 'data:audio/ogg;base64,AA==' }, label: 'bell.ogg', url: 'data:audio/ogg;base64,AA==', b: false },
    { settings: { ringtone: 'custom', customRingtoneName: '', customRingtoneDataUrl: 'data:audio/wav;base64,AA==' }, label: 'Custom sound', url: 'data:audio/wav;base64,AA==', b: false },
    { settings: { ringtone: 'custom', customRingtoneName: 'gone.wav', customRingtoneDataUrl: '' }, label: 'Solid Snake', url: '/sounds/mgs-phone.wav', b: false },
    { settings: { ringtone: 'unknown', customRingtoneName: '', customRingtoneDataUrl: '' }, label: 'Solid Snake', url: '/sounds/mgs-phone.wav', b: false },
  ])('$settings.ringtone → $label', ({ settings, label, url, b }) => {
    const tone = selectedRingtone(settings);
    expect([tone.label, tone.url]).toEqual([label, url]);
    expect(tone.pattern).toBe(b ? PATTERN_B : PATTERN_A);
  });
});

describe('the ringing pulse, frame by frame', () => {
  it('swells with the hits, bursts once per hit and starts over every cycle', async () => {
    const { RingPulse } = await import('./ringPulse');
    const pulse = new RingPulse(PATTERN_B);
    expect(pulse.frame(0, 0)).toEqual({ pulse: 0, bursts: 0 });
    const hit = pulse.frame(1.358, 0);
    close(hit.pulse, 0.875);
    // hits 0, 1 and 2 of pattern B became visible since the first frame
    expect(hit.bursts).toBe(3);
    expect(pulse.frame(1.36, 0).bursts).toBe(0);
    // with a 3 s ringtone a cycle is 5.186 + 0.9 s long: 6.086 + 0.727 is the first hit again
    expect(pulse.frame(6.09, 3).bursts).toBe(0);
    expect(pulse.frame(6.086 + 0.73, 3).bursts).toBe(1);
  });

  it('eases pattern A towards the pulse', async () => {
    const { RingPulse } = await import('./ringPulse');
    const pulse = new RingPulse(PATTERN_A);
    close(pulse.frame(0.242, 0).pulse, 0.6475);
    close(pulse.frame(0.26, 0).pulse, 0.90835);
  });
});
