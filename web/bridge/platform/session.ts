import { callPlatform, isDesktopShell } from '../nativeBridge';

/**
 * Hands the signed-in user's server session to the native layer, whose own server requests
 * (game manifests and packages, publishing, uploads) then carry it; '' clears it at sign-out.
 * Nothing to do in a plain browser; a shell that cannot take it is not a reason to stop.
 */
export async function handSessionToNative(session: string): Promise<void> {
  if (!isDesktopShell()) return;
  try {
    await callPlatform<null>('session.set', { session });
  } catch {
    // Native requests then go without a session and their own errors say so.
  }
}
