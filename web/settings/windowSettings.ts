import { pageStore } from '../messaging/storage/localStore';
import { SettingsStore } from './settingsStore';

let current: SettingsStore | null = null;

/** The page's one settings object (loaded on first use). */
export function windowSettings(): SettingsStore {
  current ??= new SettingsStore(pageStore);
  return current;
}

/** The main window opens (again after a sign-out): the settings are loaded anew, in place. */
export function openWindowSettings(): SettingsStore {
  if (current) current.reload();
  return windowSettings();
}
