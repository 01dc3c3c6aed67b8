import { levelFromText, type ToastLevel } from './toastLevel';

export const INFO_TOAST_MS = 2600;
export const ERROR_TOAST_MS = 5200;

/** The one action a toast can carry: a button that runs the settings shortcut of `kind`. */
export interface ToastAction {
  readonly label: string;
  readonly kind: string;
}

export interface Toast {
  /** Changes with every toast, so a view can restart its entrance for a replacement. */
  readonly id: number;
  readonly text: string;
  readonly level: ToastLevel;
  readonly action?: ToastAction;
}

export interface ToastOptions {
  readonly level?: ToastLevel;
  readonly action?: ToastAction;
}

type Listener = () => void;

/** The status toast: one at a time; a new one replaces the shown one. */
export class ToastStore {
  private shown: Toast | null = null;
  private nextId = 1;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private readonly listeners = new Set<Listener>();
  private errorShown: (toast: Toast) => void = () => undefined;

  current = (): Toast | null => this.shown;

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Called for every error toast (the error alert sound plugs in here). */
  onErrorShown(hook: (toast: Toast) => void): void {
    this.errorShown = hook;
  }

  show(text: string, options: ToastOptions = {}): Toast {
    const toast: Toast = {
      id: this.nextId++,
      text,
      level: options.level ?? levelFromText(text),
      ...(options.action ? { action: options.action } : {}),
    };
    clearTimeout(this.timer);
    this.shown = toast;
    this.timer = setTimeout(() => this.dismiss(toast.id), toast.level === 'error' ? ERROR_TOAST_MS : INFO_TOAST_MS);
    this.emit();
    if (toast.level === 'error') {
      try {
        this.errorShown(toast);
      } catch {
        // a failing sound must never take the message down with it
      }
    }
    return toast;
  }

  /** Hides the toast with this id (or whichever is shown, without an id). */
  dismiss(id?: number): void {
    if (this.shown === null || (id !== undefined && this.shown.id !== id)) return;
    clearTimeout(this.timer);
    this.timer = undefined;
    this.shown = null;
    this.emit();
  }

  private emit(): void {
    for (const listener of [...this.listeners]) listener();
  }
}

/** The main window's status toast. */
export const statusToast = new ToastStore();

export function showToast(text: string, options?: ToastOptions): Toast {
  return statusToast.show(text, options);
}
