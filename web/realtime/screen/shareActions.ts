// The window's buttons for the screen share, with the texts they show on the way.
import type { ScreenQuality, ToastRequest } from '../types';
import type { ScreenShare } from './screenShare';
import { acceptFailureText, shareStartToast } from './screenTexts';

type Toast = (request: ToastRequest) => void;

/** "Invite remote screen": starts the share; `name` is the open conversation's friend. */
export async function inviteRemoteScreen(share: ScreenShare, quality: ScreenQuality, audio: boolean, name: string, toast: Toast): Promise<void> {
  const before = share.state.presentingPhase;
  try {
    await share.startShare(quality, audio);
  } catch (error) {
    const request = shareStartToast({ error });
    if (request) toast(request);
    return;
  }
  if (before === 'idle' && share.state.presentingPhase === 'ringing-out') {
    const request = shareStartToast({ name });
    if (request) toast(request);
  }
}

/** "Accept remote screen". */
export function acceptRemoteScreen(share: ScreenShare, toast: Toast): void {
  try {
    share.acceptShare();
  } catch (error) {
    toast({ text: acceptFailureText(error), level: 'error' });
  }
}
