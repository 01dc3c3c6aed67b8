// The words the screen share shows, built from its snapshot.
import type { ScreenState, ToastRequest } from '../types';
import type { ScreenShareSnapshot } from './screenShare';
import { ScreenStartError } from './screenCapture';

/** The partner as the panel names them: display name, else user name, else "friend". */
export function screenPartnerName(displayName: string | undefined, peer: string): string {
  return displayName?.trim() || peer || 'friend';
}

/** The partner's screen is on show (their invitation was accepted). */
export function watchingPartner(state: ScreenState): boolean {
  return state.viewingPhase === 'active';
}

/** The panel's header line, after its pulsing dot. */
export function screenHeaderText(snapshot: ScreenShareSnapshot, name: string): string {
  const { state } = snapshot;
  let text = watchingPartner(state) ? `Watching ${name}'s remote screen` : `Sharing your remote screen with ${name}`;
  if (snapshot.relayedPicture) text += ' · fallback';
  if (state.presentingPhase !== 'idle') {
    text += ` · ${state.quality}`;
    if (state.audio) text += ' · audio';
    if (state.presentingPhase === 'ringing-out') text += ' · ringing...';
  }
  return text;
}

export function endButtonLabel(state: ScreenState): string {
  if (state.presentingPhase === 'ringing-out') return 'End';
  if (state.presentingPhase === 'active') return 'End share';
  return 'Leave';
}

export function remoteScreenButtonTitle(state: ScreenState): string {
  return state.presentingPhase === 'idle' ? 'Invite remote screen' : 'Already sharing your remote screen';
}

export function shareDialogText(nativeHost: boolean): string {
  return nativeHost
    ? 'After they accept, click the screen you want to share. Higher quality looks sharper but uses more bandwidth.'
    : 'Higher quality looks sharper but uses more bandwidth.';
}

const PICK_A_REAL_SCREEN = 'In the share dialog, pick a real screen (your laptop or a monitor) — not a "Virtual" entry.';

/** What the window says after "Invite remote screen": the invitation, a failure, or nothing. */
export function shareStartToast(outcome: { name: string } | { error: unknown }): ToastRequest | null {
  if ('name' in outcome) return { text: `Inviting ${outcome.name} to remote screen…`, level: 'info' };
  const error = outcome.error;
  if (error instanceof ScreenStartError && error.dismissed) return null;
  const text = (error instanceof Error && error.message) || "Couldn't start remote screen";
  const capture = error instanceof ScreenStartError && error.capture;
  return capture ? { text: `${text} ${PICK_A_REAL_SCREEN}`, level: 'error', autoFix: 'screen' } : { text: `${text} ${PICK_A_REAL_SCREEN}`, level: 'error' };
}

export function acceptFailureText(error: unknown): string {
  return (error instanceof Error && error.message) || "Couldn't accept remote screen";
}
