import { describe, expect, it } from 'vitest';
import { memoryStore, type KeyValueStore } from '../messaging/storage/localStore';
import { SettingsStore } from './settingsStore';

const NEW = 'brisel-settings';
const OLD = 'mivo-settings';

function stored(store: KeyValueStore, key: string): Record<string, unknown> | null {
  const text = store.get(key);
  return text === null ? null : (JSON.parse(text) as Record<string, unknown>);
}

describe('loading the settings', () => {
  const cases: Array<{
    name: string;
    initial: Record<string, string>;
    expect: Record<string, unknown>;
    saved: boolean;
    legacyLeft: boolean;
  }> = [
    {
      name: 'nothing stored: defaults, marked and saved',
      initial: {},
      expect: { sounds: true, errorSound: false, ringtone: 'mgs-phone', autoGainControl: false, voiceStabilityMigrated: true, agcMigrated: true },
      saved: true,
      legacyLeft: false,
    },
    {
      name: 'only the legacy key: loaded, saved under the current key, the legacy key gone',
      initial: { [OLD]: '{"sounds":false,"clock24":false,"voiceStabilityMigrated":true,"agcMigrated":true}' },
      expect: { sounds: false, clock24: false, notifications: true },
      saved: true,
      legacyLeft: false,
    },
    {
      name: 'both keys: the current one wins',
      initial: { [NEW]: '{"ringtone":"ffvii-phs","voiceStabilityMigrated":true,"agcMigrated":true}', [OLD]: '{"ringtone":"custom"}' },
      expect: { ringtone: 'ffvii-phs' },
      saved: true,
      legacyLeft: false,
    },
    {
      name: 'no stability mark: automatic gain off and both marks set',
      initial: { [NEW]: '{"autoGainControl":true,"echoCancellation":false}' },
      expect: { autoGainControl: false, echoCancellation: false, voiceStabilityMigrated: true, agcMigrated: true },
      saved: true,
      legacyLeft: false,
    },
    {
      name: 'stability mark without the gain mark: the user choice stays, the gain mark is set',
      initial: { [NEW]: '{"autoGainControl":true,"voiceStabilityMigrated":true}' },
      expect: { autoGainControl: true, voiceStabilityMigrated: true, agcMigrated: true },
      saved: true,
      legacyLeft: false,
    },
    {
      name: 'both marks: a later load keeps automatic gain on',
      initial: { [NEW]: '{"autoGainControl":true,"voiceStabilityMigrated":true,"agcMigrated":true}' },
      expect: { autoGainControl: true },
      saved: true,
      legacyLeft: false,
    },
    {
      name: 'unparsable text: defaults, nothing saved, nothing removed',
      initial: { [NEW]: '{"sounds":fal', [OLD]: '{"sounds":false}' },
      expect: { sounds: true, clock24: true, voiceStabilityMigrated: undefined },
      saved: false,
      legacyLeft: true,
    },
    {
      name: 'a JSON array is not an object: defaults, nothing saved',
      initial: { [NEW]: '[1,2]' },
      expect: { sounds: true },
      saved: false,
      legacyLeft: false,
    },
  ];

  it.each(cases)('$name', ({ initial, expect: wanted, saved, legacyLeft }) => {
    const store = memoryStore(initial);
    const before = store.get(NEW);
    const settings = new SettingsStore(store).get() as unknown as Record<string, unknown>;
    for (const [key, value] of Object.entries(wanted)) expect(settings[key], key).toBe(value);
    if (saved) expect(stored(store, NEW)).toEqual(settings);
    else expect(store.get(NEW)).toBe(before);
    expect(store.get(OLD) !== null).toBe(legacyLeft);
  });

  it('keeps unknown stored keys beside the defaults', () => {
    const store = memoryStore({ [NEW]: '{"voiceStabilityMigrated":true,"agcMigrated":true,"futureKey":7}' });
    expect((new SettingsStore(store).get() as unknown as Record<string, unknown>).futureKey).toBe(7);
  });
});

describe('changing the settings', () => {
  it('sets one key, saves at once, drops the legacy key and tells subscribers', () => {
    const store = memoryStore();
    const settings = new SettingsStore(store);
    store.set(OLD, '{"sounds":true}');
    const heard: boolean[] = [];
    settings.subscribe((next) => heard.push(next.sounds));
    const before = settings.get();
    settings.set('sounds', false);
    expect(settings.get().sounds).toBe(false);
    expect(before.sounds).toBe(true);
    expect(stored(store, NEW)?.sounds).toBe(false);
    expect(store.get(OLD)).toBeNull();
    expect(heard).toEqual([false]);
  });

  it('sets per-friend keys without touching other friends or keys', () => {
    const store = memoryStore();
    const settings = new SettingsStore(store);
    settings.setFriendPref('bob', 'togetherMode', true);
    settings.setFriendPref('bob', 'allowSharedDelete', true);
    settings.setFriendPref('carol', 'togetherMode', false);
    expect(stored(store, NEW)?.friendPrefs).toEqual({ bob: { togetherMode: true, allowSharedDelete: true }, carol: { togetherMode: false } });
    expect(settings.get().togetherMode).toBe(false);
  });

  it('keeps a change in effect when the store refuses to save it', () => {
    const data = new Map<string, string>();
    const full: KeyValueStore = { get: (k) => data.get(k) ?? null, set: () => false, remove: (k) => void data.delete(k) };
    data.set(OLD, '{"voiceStabilityMigrated":true,"agcMigrated":true,"clock24":false}');
    const settings = new SettingsStore(full);
    expect(settings.get().clock24).toBe(false);
    settings.set('clock24', true);
    expect(settings.get().clock24).toBe(true);
    // The legacy copy stays: with the current key unwritten it is the only saved copy.
    expect(data.get(OLD)).toContain('"clock24":false');
  });
});
