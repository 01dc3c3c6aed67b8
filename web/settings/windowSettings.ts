import { pageStore } from '../messaging/storage/localStore';
import { SettingsStore } from './settingsStore';

let current: SettingsStore | null = null;

/** Loads the settings anew: the main window opens (again after a sign-out). */
export function openWindowSettings(): SettingsStore {
  current = new SettingsStore(pageStore);
  return current;
}

/** The main window's settings object (loaded on first use when no window opened it yet). */
export function windowSettings(): SettingsStore {
  return current ?? openWindowSettings();
}
