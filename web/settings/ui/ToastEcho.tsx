import { useSyncExternalStore } from 'react';
import { statusToast } from '../../ui/toast/toastStore';

/**
 * An open modal dialog hides the rest of the page from screen readers, the status toast included.
 * This repeats the toast's text inside the dialog, unseen, so "Sounds are off." and the like are
 * still announced.
 */
export function ToastEcho() {
  const toast = useSyncExternalStore(statusToast.subscribe, statusToast.current, statusToast.current);
  // Live regions announce changes of their content, so both stay mounted and only the text moves.
  return (
    <>
      <div className="visually-hidden" role="status">
        {toast && toast.level !== 'error' ? toast.text : ''}
      </div>
      <div className="visually-hidden" role="alert">
        {toast?.level === 'error' ? toast.text : ''}
      </div>
    </>
  );
}
