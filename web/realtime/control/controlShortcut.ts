// Alt+C, listened for on the whole window ahead of every other key handler while a screen share
// is live: it accepts, ends or asks for control, and consumes the press so the control surface
// never forwards it.

/** Typing goes to text fields, menus and editable text, never to a shortcut. */
export function typingTarget(target: EventTarget | null): boolean {
  if (typeof HTMLElement === 'undefined' || !(target instanceof HTMLElement)) return false;
  if (target.isContentEditable || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  if (!(target instanceof HTMLInputElement)) return false;
  return !['button', 'checkbox', 'radio', 'range', 'color', 'file', 'submit', 'reset', 'image'].includes(target.type);
}

export interface ShortcutKey {
  readonly type: string;
  readonly code: string;
  readonly key: string;
  readonly altKey: boolean;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly target: EventTarget | null;
}

/** A press of Alt+C that is the control shortcut (releases and Alt alone are not). */
export function isControlShortcut(event: ShortcutKey): boolean {
  if (event.type !== 'keydown' || !event.altKey || event.ctrlKey || event.metaKey) return false;
  const isC = event.code === 'KeyC' || event.key === 'c' || event.key === 'C';
  return isC && !typingTarget(event.target);
}
