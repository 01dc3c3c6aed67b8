import type { KeyValueStore } from '../storage/localStore';

export const SETTINGS_KEY = 'brisel-settings';
export const LEGACY_SETTINGS_KEY = 'mivo-settings';

/** The settings the conversation needs: 24-hour clock and desktop notifications. */
export interface MessagingSettings {
  readonly clock24: boolean;
  readonly notifications: boolean;
}

export const MESSAGING_SETTINGS_DEFAULTS: MessagingSettings = { clock24: true, notifications: true };

/** Reads the two settings (stored values win over the defaults; unreadable text means defaults). */
export function readMessagingSettings(store: KeyValueStore): MessagingSettings {
  const text = store.get(SETTINGS_KEY) ?? store.get(LEGACY_SETTINGS_KEY);
  let stored: Record<string, unknown> = {};
  if (text !== null) {
    try {
      const parsed: unknown = JSON.parse(text);
      if (typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed)) stored = parsed as Record<string, unknown>;
    } catch {
      // defaults
    }
  }
  return {
    clock24: typeof stored.clock24 === 'boolean' ? stored.clock24 : MESSAGING_SETTINGS_DEFAULTS.clock24,
    notifications:
      typeof stored.notifications === 'boolean' ? stored.notifications : MESSAGING_SETTINGS_DEFAULTS.notifications,
  };
}
