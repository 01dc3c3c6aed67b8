import type { KeyValueStore } from '../storage/localStore';
import { LEGACY_SETTINGS_KEY, SETTINGS_KEY, mergeWithDefaults, parseStored, type Settings } from '../../settings/settingsObject';

export { LEGACY_SETTINGS_KEY, SETTINGS_KEY };

/** The settings the conversation needs: 24-hour clock and desktop notifications. */
export interface MessagingSettings {
  readonly clock24: boolean;
  readonly notifications: boolean;
}

export const MESSAGING_SETTINGS_DEFAULTS: MessagingSettings = { clock24: true, notifications: true };

/** The two of them out of the window's settings object. */
export function messagingSettingsOf(settings: Settings): MessagingSettings {
  return {
    clock24: typeof settings.clock24 === 'boolean' ? settings.clock24 : MESSAGING_SETTINGS_DEFAULTS.clock24,
    notifications: typeof settings.notifications === 'boolean' ? settings.notifications : MESSAGING_SETTINGS_DEFAULTS.notifications,
  };
}

/** Reads the two settings from the store without saving (stored values win; unreadable text means defaults). */
export function readMessagingSettings(store: KeyValueStore): MessagingSettings {
  const text = store.get(SETTINGS_KEY) ?? store.get(LEGACY_SETTINGS_KEY) ?? '{}';
  return messagingSettingsOf(mergeWithDefaults(parseStored(text) ?? {}));
}
