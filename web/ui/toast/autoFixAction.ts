import { openAutoFix } from '../../bridge/autoFix';
import { failureText } from '../../bridge/nativeBridge';
import { statusToast, type ToastAction, type ToastStore } from './toastStore';

export const AUTO_FIX_LABEL = 'Auto Fix';

/** The action the voice-call error toasts carry. */
export const MIC_AUTO_FIX: ToastAction = { label: AUTO_FIX_LABEL, kind: 'mic' };

/** Runs a toast's action and reports the outcome as the next toast. */
export async function runToastAction(action: ToastAction, store: ToastStore = statusToast): Promise<void> {
  try {
    const answer = await openAutoFix(action.kind);
    store.show(answer || 'Opened settings');
  } catch (reason) {
    store.show(failureText(reason) || 'Auto Fix failed', { level: 'error' });
  }
}
