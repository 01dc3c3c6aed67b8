import { callPlatform, isDesktopShell } from '../nativeBridge';

/**
 * Shows a system notification. In a plain browser it uses the Notification API and asks for
 * permission once when the user has not decided yet. Answers whether a notification was shown.
 */
export async function showNotification(title: string, body: string): Promise<boolean> {
  if (isDesktopShell()) {
    await callPlatform<null>('notification.show', { title, body });
    return true;
  }
  if (typeof Notification === 'undefined') return false;
  let permission = Notification.permission;
  if (permission === 'default') {
    try {
      permission = await Notification.requestPermission();
    } catch {
      return false;
    }
  }
  if (permission !== 'granted') return false;
  new Notification(title, { body });
  return true;
}
