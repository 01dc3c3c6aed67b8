import { isAutostartEnabled, setAutostartEnabled } from '../bridge/platform/autostart';
import type { SettingsStore } from './settingsStore';

export interface Autostart {
  isEnabled(): Promise<boolean>;
  setEnabled(on: boolean): Promise<void>;
}

export const platformAutostart: Autostart = { isEnabled: isAutostartEnabled, setEnabled: setAutostartEnabled };

/** The main window opens: the platform's registration is what the setting shows. */
export async function readStartOnLogin(settings: SettingsStore, autostart: Autostart = platformAutostart): Promise<void> {
  try {
    const on = await autostart.isEnabled();
    if (settings.get().startOnLogin !== on) settings.set('startOnLogin', on);
  } catch {
    // the registration cannot be read: the stored value stays
  }
}

/** The user flips "Start Brisel on login": stored at once, the registration follows (failures ignored). */
export function switchStartOnLogin(settings: SettingsStore, on: boolean, autostart: Autostart = platformAutostart): void {
  settings.set('startOnLogin', on);
  autostart.setEnabled(on).catch(() => undefined);
}
