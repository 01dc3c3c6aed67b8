// Starting and accepting a call from the window: the info toast on the way, the error toast with
// "Auto Fix" when the microphone (or anything else) stopped it.
import type { ToastRequest, VoiceSettings } from '../types';
import { VoiceCallError } from '../voice/voiceTexts';
import type { VoiceControls } from './realtimeView';

export type Toast = (request: ToastRequest) => void;

function failureText(reason: unknown, fallback: string): string {
  return reason instanceof Error && reason.message.trim() !== '' ? reason.message : fallback;
}

/** The failure toast; "Auto Fix" opens the microphone settings unless the call says it cannot help. */
function failureToast(reason: unknown, fallback: string): ToastRequest {
  const noFix = reason instanceof VoiceCallError && reason.autoFix === undefined;
  return { text: failureText(reason, fallback), level: 'error', ...(noFix ? {} : { autoFix: 'mic' as const }) };
}

/** The header's "Call": rings the friend, or says why it could not. */
export async function startCall(voice: Pick<VoiceControls, 'startCall'>, settings: VoiceSettings, friendName: string, toast: Toast): Promise<void> {
  try {
    await voice.startCall(settings);
  } catch (reason) {
    toast(failureToast(reason, "Couldn't start voice"));
    return;
  }
  toast({ text: `Calling ${friendName}…`, level: 'info' });
}

/** "Accept call" on the incoming call banner. */
export async function acceptCall(voice: Pick<VoiceControls, 'accept'>, settings: VoiceSettings, toast: Toast): Promise<void> {
  try {
    await voice.accept(settings);
  } catch (reason) {
    toast(failureToast(reason, "Couldn't accept call"));
  }
}
