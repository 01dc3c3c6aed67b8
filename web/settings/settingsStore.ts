import type { KeyValueStore } from '../messaging/storage/localStore';
import { DEFAULT_SETTINGS, LEGACY_SETTINGS_KEY, SETTINGS_KEY, mergeWithDefaults, migrate, parseStored, type FriendPrefs, type SettingKey, type Settings } from './settingsObject';

type Listener = (settings: Settings) => void;

/**
 * The one settings object of the main window. Every change replaces the object with a copy and
 * saves it at once; a failed save leaves the change in effect until the window closes.
 */
export class SettingsStore {
  private current: Settings;
  private readonly listeners = new Set<Listener>();

  constructor(private readonly store: KeyValueStore) {
    this.current = SettingsStore.load(store);
  }

  /** Reads (current key, else the legacy one), migrates, merges and saves back under the current key. */
  static load(store: KeyValueStore): Settings {
    const text = store.get(SETTINGS_KEY) ?? store.get(LEGACY_SETTINGS_KEY) ?? '{}';
    const stored = parseStored(text);
    if (stored === null) return DEFAULT_SETTINGS;
    const settings = mergeWithDefaults(migrate(stored));
    SettingsStore.save(store, settings);
    return settings;
  }

  private static save(store: KeyValueStore, settings: Settings): void {
    if (store.set(SETTINGS_KEY, JSON.stringify(settings))) store.remove(LEGACY_SETTINGS_KEY);
  }

  get = (): Settings => this.current;

  /** Loads again from storage (the main window opens anew after a sign-out). */
  reload(): void {
    this.replace(SettingsStore.load(this.store), false);
  }

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  set<K extends SettingKey>(key: K, value: Settings[K]): void {
    this.replace({ ...this.current, [key]: value });
  }

  /** Several keys in one change (a custom ringtone sets its name, data and choice together). */
  update(changes: Partial<Omit<Settings, 'friendPrefs'>>): void {
    this.replace({ ...this.current, ...changes });
  }

  setFriendPref<K extends keyof FriendPrefs>(friend: string, key: K, value: NonNullable<FriendPrefs[K]>): void {
    const all = this.current.friendPrefs ?? {};
    this.replace({ ...this.current, friendPrefs: { ...all, [friend]: { ...all[friend], [key]: value } } });
  }

  private replace(next: Settings, save = true): void {
    this.current = next;
    if (save) SettingsStore.save(this.store, next);
    for (const listener of [...this.listeners]) listener(next);
  }
}
