import { invokeCommand, isDesktopShell } from './nativeBridge';

export const AUTO_FIX_BROWSER_ANSWER = 'Open your system privacy/settings panel for this device.';

/** Opens the system settings page for a kind ("mic", "sound", "screen", "network", …). */
export async function openAutoFix(kind: string): Promise<string> {
  if (!isDesktopShell()) return AUTO_FIX_BROWSER_ANSWER;
  return invokeCommand<string>('open_auto_fix', { kind });
}
