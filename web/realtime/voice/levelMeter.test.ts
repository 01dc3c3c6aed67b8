import { describe, expect, it, vi } from 'vitest';
import { fakeStream, fakeTrack } from '../controller/testDoubles';
import { LevelMeter, meterPercent, rawLevel, smoothLevel, type MeterPlatform } from './levelMeter';

function window512(byte: (i: number) => number): Uint8Array {
  return Uint8Array.from({ length: 512 }, (_, i) => byte(i));
}

describe('level meter maths', () => {
  it.each([
    ['silence (all 128)', window512(() => 128), 0],
    ['a square wave of ±1/128 (rms 0.0078, under the 0.01 floor)', window512((i) => (i % 2 ? 129 : 127)), 0],
    // rms 0.0625: sqrt(0.0525) x 4.2
    ['a square wave of ±8/128', window512((i) => (i % 2 ? 136 : 120)), 0.9623409],
    // rms 0.0234375: sqrt(0.0134375) x 4.2
    ['a square wave of ±3/128', window512((i) => (i % 2 ? 131 : 125)), 0.486865],
    ['full scale, capped at 1', window512((i) => (i % 2 ? 255 : 0)), 1],
  ])('%s gives %f', (_case, samples, expected) => {
    expect(rawLevel(samples)).toBeCloseTo(expected, 6);
  });

  it.each([
    ['rising: 0.35 old + 0.65 new', 0.2, 0.6, 0.46],
    ['falling: 0.8 old + 0.2 new', 0.6, 0.2, 0.52],
    ['equal counts as falling', 0.5, 0.5, 0.5],
    ['from zero', 0, 1, 0.65],
  ])('smoothing %s', (_case, shown, raw, expected) => {
    expect(smoothLevel(shown, raw)).toBeCloseTo(expected, 10);
  });

  it.each([
    [0, 0],
    [0.004, 0],
    [0.005, 1],
    [0.46, 46],
    [0.9623409, 96],
    [1, 100],
  ])('the bar of %f is %i%%', (shown, percent) => {
    expect(meterPercent(shown)).toBe(percent);
  });
});

describe('LevelMeter', () => {
  function platform(samples: Uint8Array) {
    const frames: Array<() => void> = [];
    const closed = vi.fn();
    const meterPlatform: MeterPlatform = {
      createAnalyser: () => ({ read: (into) => into.set(samples), close: closed }),
      requestFrame: (callback) => frames.push(callback),
      cancelFrame: (handle) => {
        frames[handle - 1] = () => {
          throw new Error('a cancelled frame ran');
        };
      },
    };
    return { meterPlatform, frames, closed, runFrame: () => frames.at(-1)?.() };
  }

  it('reads once per display frame and reports the smoothed level, then stops cleanly', () => {
    const loud = window512((i) => (i % 2 ? 136 : 120));
    const p = platform(loud);
    const levels: number[] = [];
    const meter = new LevelMeter((level) => levels.push(level), p.meterPlatform);
    meter.start(fakeStream(fakeTrack('audio')));
    p.runFrame();
    p.runFrame();
    expect(levels[0]).toBeCloseTo(0.6255216, 6); // 0.65 x 0.9623409
    expect(levels[1]).toBeCloseTo(0.8444541, 6); // 0.35 x 0.6255216 + 0.65 x 0.9623409
    meter.stop();
    expect(p.closed).toHaveBeenCalledTimes(1);
    expect(levels.at(-1)).toBe(0);
    expect(p.frames).toHaveLength(3);
  });

  it('does not start on a stream without audio tracks', () => {
    const p = platform(window512(() => 128));
    const meter = new LevelMeter(() => undefined, p.meterPlatform);
    meter.start(fakeStream(fakeTrack('video')));
    meter.start(null);
    expect(p.frames).toEqual([]);
  });
});
