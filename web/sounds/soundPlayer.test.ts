import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import { SoundPlayer } from './soundPlayer';

const alert = readFileSync(path.join(__dirname, '../public/sounds/mgs-alert.wav'));
const alertBytes = () => alert.buffer.slice(alert.byteOffset, alert.byteOffset + alert.byteLength);

/** A context whose platform decoder refuses everything (as for a format it lacks). */
function refusingContext() {
  const made: Array<{ channels: number; frames: number; rate: number }> = [];
  const started: Array<{ loop: boolean; gain: number }> = [];
  const context = {
    state: 'suspended',
    destination: {},
    resume: vi.fn(async () => {
      context.state = 'running';
    }),
    decodeAudioData: vi.fn(() => Promise.reject(new Error('unsupported'))),
    createBuffer: (channels: number, frames: number, rate: number) => {
      made.push({ channels, frames, rate });
      return { length: frames, duration: frames / rate, copyToChannel: vi.fn() };
    },
    createGain: () => ({ gain: { value: 1 }, connect: vi.fn(), disconnect: vi.fn() }),
    createBufferSource: () => {
      const source = { buffer: null, loop: false, connect: (gain: { gain: { value: number } }) => void (source.gain = gain), gain: null as null | { gain: { value: number } }, disconnect: vi.fn(), stop: vi.fn(), start: () => started.push({ loop: source.loop, gain: source.gain?.gain.value ?? -1 }) };
      return source;
    },
  };
  return { context, made, started };
}

describe('the window sound player', () => {
  it('falls back to our WAV reader, decodes each address once, and plays with gain and loop', async () => {
    const audio = refusingContext();
    const fetchBytes = vi.fn(async () => alertBytes());
    const player = new SoundPlayer({ createContext: () => audio.context as unknown as AudioContext, fetchBytes });
    const [first, second] = await Promise.all([player.play('/sounds/mgs-alert.wav', 0.1), player.play('/sounds/mgs-alert.wav', 0.12, true)]);
    expect(first.duration).toBeCloseTo(0.45, 9);
    expect(second.duration).toBeCloseTo(0.45, 9);
    expect(fetchBytes).toHaveBeenCalledTimes(1);
    expect(audio.context.decodeAudioData).toHaveBeenCalledTimes(1);
    expect(audio.made).toEqual([{ channels: 1, frames: 7200, rate: 16000 }]);
    expect(audio.started).toEqual([
      { loop: false, gain: 0.1 },
      { loop: true, gain: 0.12 },
    ]);
    expect(audio.context.resume).toHaveBeenCalled();
  });

  it('answers duration 0 for a file nobody can decode, and shares that failure', async () => {
    const audio = refusingContext();
    const fetchBytes = vi.fn(async () => new TextEncoder().encode('not a sound at all, just text that is long enough').buffer);
    const player = new SoundPlayer({ createContext: () => audio.context as unknown as AudioContext, fetchBytes });
    expect((await player.play('/x.txt', 0.36)).duration).toBe(0);
    expect((await player.play('/x.txt', 0.36)).duration).toBe(0);
    expect(fetchBytes).toHaveBeenCalledTimes(1);
    expect(audio.started).toEqual([]);
  });

  it('plays nothing without an audio context', async () => {
    const player = new SoundPlayer({ createContext: () => null, fetchBytes: async () => alertBytes() });
    const sound = await player.play('/sounds/mgs-alert.wav', 0.1);
    expect(sound.duration).toBe(0);
    expect(() => sound.stop()).not.toThrow();
  });
});
