import { useSyncExternalStore } from 'react';
import type { Settings } from './settingsObject';
import type { SettingsStore } from './settingsStore';

/** The settings object as React sees it: a render on every change. */
export function useSettings(store: SettingsStore): Settings {
  return useSyncExternalStore(store.subscribe, store.get);
}
