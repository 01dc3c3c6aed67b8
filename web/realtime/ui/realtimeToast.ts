import { AUTO_FIX_LABEL } from '../../ui/toast/autoFixAction';
import { showToast, type ToastOptions } from '../../ui/toast/toastStore';
import type { ToastRequest } from '../types';

/** A realtime toast request on the window's status toast; "Auto Fix" opens the settings page of its kind. */
export function showRealtimeToast(request: ToastRequest, show: (text: string, options: ToastOptions) => unknown = showToast): void {
  show(request.text, {
    ...(request.level ? { level: request.level } : {}),
    ...(request.autoFix ? { action: { label: AUTO_FIX_LABEL, kind: request.autoFix } } : {}),
  });
}
