import { useSyncExternalStore } from 'react';
import { runToastAction } from './autoFixAction';
import { statusToast, type ToastStore } from './toastStore';
import './toast.css';

export function StatusToast({ store = statusToast }: { store?: ToastStore }) {
  const toast = useSyncExternalStore(store.subscribe, store.current, store.current);
  if (!toast) return null;
  const action = toast.action;
  return (
    <div
      key={toast.id}
      className="status-toast"
      data-level={toast.level}
      role={toast.level === 'error' ? 'alert' : 'status'}
      aria-live={toast.level === 'error' ? 'assertive' : 'polite'}
    >
      <span className="status-toast__text">{toast.text}</span>
      {action && (
        <button type="button" className="status-toast__action" onClick={() => void runToastAction(action, store)}>
          {action.label}
        </button>
      )}
    </div>
  );
}
