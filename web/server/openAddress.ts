import { openDetachedTab, openWithSystem } from '../bridge/platform/opener';
import { withServerAccess } from './serverClient';

/**
 * Opens a Brisel server address, with the invite and session parameters, in the system's default browser;
 * a new tab of this page when the opener is missing or fails.
 */
export async function openServerAddress(address: string): Promise<void> {
  const target = withServerAccess(address);
  try {
    await openWithSystem(target);
  } catch {
    window.open(target, '_blank');
  }
}

/** Opens an address outside the Brisel server; the tab fallback gets no referrer or opener. */
export async function openExternalAddress(address: string): Promise<void> {
  try {
    await openWithSystem(address);
  } catch {
    openDetachedTab(address);
  }
}
