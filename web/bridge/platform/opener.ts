import { callPlatform, isDesktopShell, NO_DESKTOP_BRIDGE } from '../nativeBridge';

/**
 * Opens an address or file with the system's default handler. Rejects in a plain browser and
 * when the shell fails, so callers can choose their own fallback.
 */
export async function openWithSystem(url: string): Promise<void> {
  if (!isDesktopShell()) throw new Error(NO_DESKTOP_BRIDGE);
  await callPlatform<null>('opener.open', { url });
}

/** Opens a new browser tab that gets neither a referrer nor a handle on this page. */
export function openDetachedTab(url: string): void {
  window.open(url, '_blank', 'noopener,noreferrer');
}

/** The system's default handler in the desktop shell, else (or when that fails) a new tab. */
export async function openUrl(url: string): Promise<void> {
  try {
    await openWithSystem(url);
  } catch {
    openDetachedTab(url);
  }
}
