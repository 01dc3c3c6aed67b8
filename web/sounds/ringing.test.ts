import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { memoryStore } from '../messaging/storage/localStore';
import { SettingsStore } from '../settings/settingsStore';
import { RingtoneLoop, type RingtonePlayer } from './ringtoneLoop';
import { RingtoneTest } from './ringtoneTest';
import type { PlayingSound } from './soundPlayer';
import { UpdatePing } from './updatePing';
import { WindowSounds } from './windowSounds';

/** An audio context that only records: oscillators started and whether it was closed. */
function recordingContext() {
  const oscillators: Array<{ frequency: number; type: string }> = [];
  const param = () => ({ value: 0, setValueAtTime: vi.fn(), exponentialRampToValueAtTime: vi.fn() });
  const node = () => ({ connect: vi.fn(), disconnect: vi.fn() });
  const context = {
    state: 'running',
    currentTime: 0,
    destination: node(),
    closed: false,
    createGain: () => ({ ...node(), gain: param() }),
    createOscillator: () => {
      const osc = { ...node(), type: 'sine', frequency: param(), start: vi.fn(), stop: vi.fn(), onended: null };
      oscillators.push({
        get frequency() {
          return osc.frequency.value;
        },
        get type() {
          return osc.type;
        },
      });
      return osc;
    },
    resume: () => Promise.resolve(),
    close() {
      this.closed = true;
      return Promise.resolve();
    },
  };
  return { context, oscillators, create: () => context as unknown as AudioContext };
}

/** A player whose sounds last `duration` seconds (0: cannot be decoded), recording each play. */
function fakePlayer(duration: number | ((url: string) => number)) {
  const plays: Array<{ url: string; gain: number; stopped: boolean }> = [];
  const player: RingtonePlayer = {
    play: (url, gain) => {
      const record = { url, gain, stopped: false };
      plays.push(record);
      const sound: PlayingSound = { duration: typeof duration === 'number' ? duration : duration(url), stop: () => void (record.stopped = true) };
      return Promise.resolve(sound);
    },
  };
  return { player, plays };
}

const settingsWith = (values: Record<string, unknown>) =>
  new SettingsStore(memoryStore({ 'brisel-settings': JSON.stringify({ voiceStabilityMigrated: true, agcMigrated: true, ...values }) }));

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the ringtone test', () => {
  it('says "Sounds are off." and plays nothing with the sounds off', async () => {
    const { player, plays } = fakePlayer(2);
    const errors: string[] = [];
    const test = new RingtoneTest({ player, settings: settingsWith({ sounds: false }), createContext: () => null, showError: (t) => errors.push(t) });
    await test.press();
    expect(errors).toEqual(['Sounds are off.']);
    expect(plays).toEqual([]);
  });

  it('plays the chosen ringtone at 0.36, stops it 150 ms after its end, and ignores presses meanwhile', async () => {
    const { player, plays } = fakePlayer(1.2001);
    const test = new RingtoneTest({ player, settings: settingsWith({ ringtone: 'ffvii-phs' }), createContext: () => null, showError: () => undefined });
    await test.press();
    await test.press();
    expect(plays.map((p) => [p.url, p.gain])).toEqual([['/sounds/ffvii-phs.wav', 0.36]]);
    // ceil(1200.1) + 150 = 1351 ms
    await vi.advanceTimersByTimeAsync(1350);
    expect(plays[0]?.stopped).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(plays[0]?.stopped).toBe(true);
    await test.press();
    expect(plays).toHaveLength(2);
  });

  it('rings the synthesized ringer for 3.2 s when the sound cannot be decoded', async () => {
    const { player } = fakePlayer(0);
    const audio = recordingContext();
    const test = new RingtoneTest({ player, settings: settingsWith({ ringtone: 'ffvii-phs' }), createContext: audio.create, showError: () => undefined });
    await test.press();
    // pattern B: eight notes, alternating 880 Hz sine and 1174.66 Hz triangle
    expect(audio.oscillators.map((o) => o.frequency)).toEqual([880, 1174.66, 880, 1174.66, 880, 1174.66, 880, 1174.66]);
    await vi.advanceTimersByTimeAsync(3199);
    expect(audio.context.closed).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(audio.context.closed).toBe(true);
  });

  it('says "Couldn\'t play ringtone preview." when playing fails', async () => {
    const errors: string[] = [];
    const player: RingtonePlayer = { play: () => Promise.reject(new Error('no output')) };
    const test = new RingtoneTest({ player, settings: settingsWith({}), createContext: () => null, showError: (t) => errors.push(t) });
    await test.press();
    expect(errors).toEqual(["Couldn't play ringtone preview."]);
  });
});

describe('the ringtone loop', () => {
  it('plays again after the longer of sound and pattern plus 900 ms, and stops with the ringing', async () => {
    const { player, plays } = fakePlayer(2);
    const loop = new RingtoneLoop({ player, settings: settingsWith({}), createContext: () => null });
    loop.setRinging(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(loop.duration()).toBe(2);
    // pattern A is 5.002 s long: ceil(5002) + 900
    await vi.advanceTimersByTimeAsync(5901);
    expect(plays).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(plays).toHaveLength(2);
    loop.setRinging(false);
    expect(plays[1]?.stopped).toBe(true);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(plays).toHaveLength(2);
  });

  it('restarts on a new choice and stops when the sounds are switched off', async () => {
    const { player, plays } = fakePlayer(8);
    const settings = settingsWith({});
    const loop = new RingtoneLoop({ player, settings, createContext: () => null });
    loop.setRinging(true);
    await vi.advanceTimersByTimeAsync(0);
    settings.set('ringtone', 'ffvii-phs');
    await vi.advanceTimersByTimeAsync(0);
    expect(plays.map((p) => [p.url, p.stopped])).toEqual([
      ['/sounds/mgs-phone.wav', true],
      ['/sounds/ffvii-phs.wav', false],
    ]);
    settings.set('clock24', false);
    expect(plays).toHaveLength(2);
    settings.set('sounds', false);
    expect(plays[1]?.stopped).toBe(true);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(plays).toHaveLength(2);
    settings.set('sounds', true);
    await vi.advanceTimersByTimeAsync(0);
    expect(plays).toHaveLength(3);
    loop.dispose();
  });

  it('falls back to the synthesized ringer, cycle after cycle, when the sound cannot be decoded', async () => {
    const { player, plays } = fakePlayer(0);
    const audio = recordingContext();
    const loop = new RingtoneLoop({ player, settings: settingsWith({}), createContext: audio.create });
    loop.setRinging(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(audio.oscillators).toHaveLength(6);
    await vi.advanceTimersByTimeAsync(7286);
    expect(audio.oscillators).toHaveLength(12);
    expect(plays).toHaveLength(1);
    loop.setRinging(false);
    expect(audio.context.closed).toBe(true);
  });

  it('does not ring with the sounds off', async () => {
    const { player, plays } = fakePlayer(2);
    const loop = new RingtoneLoop({ player, settings: settingsWith({ sounds: false }), createContext: () => null });
    loop.setRinging(true);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(plays).toEqual([]);
  });
});

describe('alert, ping and tones', () => {
  function windowWith(values: Record<string, unknown>) {
    const audio = recordingContext();
    const played: Array<[string, number]> = [];
    const settings = settingsWith(values);
    const sounds = new WindowSounds(() => settings, { createContext: audio.create, fetchBytes: () => Promise.reject(new Error('offline')) });
    sounds.player.play = (url, gain) => {
      played.push([url, gain]);
      return Promise.resolve({ duration: 0.45, stop: () => undefined });
    };
    return { sounds, played, audio };
  }

  it.each([
    { sounds: true, errorSound: true, updatePing: false, alert: [['/sounds/mgs-alert.wav', 0.1]], ping: [] },
    { sounds: true, errorSound: false, updatePing: true, alert: [], ping: [['/sounds/mgs-alert.wav', 0.12]] },
    { sounds: false, errorSound: true, updatePing: true, alert: [], ping: [] },
  ])('sounds $sounds, error alert $errorSound, update ping $updatePing', ({ alert, ping, ...values }) => {
    const first = windowWith(values);
    first.sounds.errorAlert();
    expect(first.played).toEqual(alert);
    const second = windowWith(values);
    second.sounds.updatePing();
    expect(second.played).toEqual(ping);
  });

  it('plays call tones only with the sounds on', () => {
    const on = windowWith({});
    on.sounds.answerTone();
    on.sounds.endTone();
    expect(on.audio.oscillators.map((o) => o.frequency)).toEqual([523.25, 783.99, 659.25, 392]);
    const off = windowWith({ sounds: false });
    off.sounds.answerTone();
    expect(off.audio.oscillators).toEqual([]);
  });

  it('pings only when availability turns on after the first answer', () => {
    let pings = 0;
    const ping = new UpdatePing(() => pings++);
    ping.answer(true);
    expect(pings).toBe(0);
    ping.answer(false);
    ping.answer(true);
    ping.answer(true);
    expect(pings).toBe(1);
    ping.answer(false);
    ping.answer(true);
    expect(pings).toBe(2);
  });
});
