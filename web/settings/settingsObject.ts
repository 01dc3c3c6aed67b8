// The user's settings object: its keys, their defaults, and how stored text becomes one.

export type RingtoneId = 'mgs-phone' | 'ffvii-phs' | 'custom';

/** What this computer last switched for one friend (the server's grants decide). */
export interface FriendPrefs {
  readonly togetherMode?: boolean;
  readonly allowSharedDelete?: boolean;
}

export interface Settings {
  readonly startOnLogin: boolean;
  readonly notifications: boolean;
  readonly sounds: boolean;
  readonly errorSound: boolean;
  readonly updatePing: boolean;
  readonly voiceIsolation: boolean;
  readonly noiseSuppression: boolean;
  readonly echoCancellation: boolean;
  readonly autoGainControl: boolean;
  readonly micDeviceId: string;
  readonly speakerDeviceId: string;
  readonly ringtone: string;
  readonly customRingtoneName: string;
  readonly customRingtoneDataUrl: string;
  readonly togetherMode: boolean;
  readonly clock24: boolean;
  readonly autoUpdate: boolean;
  readonly allowSharedDelete: boolean;
  readonly friendPrefs?: Readonly<Record<string, FriendPrefs>>;
  readonly voiceStabilityMigrated?: boolean;
  readonly agcMigrated?: boolean;
}

export type SettingKey = Exclude<keyof Settings, 'friendPrefs'>;

export const SETTINGS_KEY = 'brisel-settings';
export const LEGACY_SETTINGS_KEY = 'mivo-settings';

export const DEFAULT_SETTINGS: Settings = Object.freeze({
  startOnLogin: false,
  notifications: true,
  sounds: true,
  errorSound: false,
  updatePing: true,
  voiceIsolation: true,
  noiseSuppression: true,
  echoCancellation: true,
  autoGainControl: false,
  micDeviceId: '',
  speakerDeviceId: '',
  ringtone: 'mgs-phone',
  customRingtoneName: '',
  customRingtoneDataUrl: '',
  togetherMode: false,
  clock24: true,
  autoUpdate: false,
  allowSharedDelete: false,
});

/** The stored object, or null when the text is not a JSON object (then nothing is saved). */
export function parseStored(text: string): Record<string, unknown> | null {
  try {
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed)) return parsed as Record<string, unknown>;
  } catch {
    // unreadable text: the caller falls back to the defaults
  }
  return null;
}

/**
 * The two one-time marks: the first load of an old object turns automatic gain off (it made
 * voices pump), later loads keep whatever the user chose since.
 */
export function migrate(stored: Record<string, unknown>): Record<string, unknown> {
  if (!stored.voiceStabilityMigrated) {
    return { ...stored, autoGainControl: false, voiceStabilityMigrated: true, agcMigrated: true };
  }
  if (!stored.agcMigrated) return { ...stored, agcMigrated: true };
  return stored;
}

/** Every default key missing from the stored object takes its default; stored values win. */
export function mergeWithDefaults(stored: Record<string, unknown>): Settings {
  return { ...DEFAULT_SETTINGS, ...stored } as Settings;
}
