import { callPlatform, isDesktopShell } from '../nativeBridge';

/** Whether Brisel starts at login; always false in a plain browser. */
export async function isAutostartEnabled(): Promise<boolean> {
  if (!isDesktopShell()) return false;
  return (await callPlatform<boolean>('autostart.isEnabled')) === true;
}

/** Registers or unregisters the start at login; does nothing in a plain browser. */
export async function setAutostartEnabled(on: boolean): Promise<void> {
  if (!isDesktopShell()) return;
  await callPlatform<null>(on ? 'autostart.enable' : 'autostart.disable');
}
