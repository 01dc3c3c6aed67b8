import type { Friend, Message } from '../api/types';
import { shownName } from '../api/types';

export const NOTIFICATION_BODY_CHARS = 160;

export interface NoticeDeps {
  toast(text: string): void;
  notificationsOn(): boolean;
  /** Shows a system notification, asking for permission when undecided; false when none was shown. */
  systemNotify(title: string, body: string): Promise<boolean>;
}

/** A toast, then (when switched on and allowed) a system notification. */
export function announceNewMessage(friend: Friend, message: Message, deps: NoticeDeps): void {
  const name = shownName(friend);
  deps.toast(`New message from @${name}`);
  if (!deps.notificationsOn()) return;
  // Whole characters, so an emoji is never cut in half.
  const body = message.text === '' ? 'New message' : Array.from(message.text).slice(0, NOTIFICATION_BODY_CHARS).join('');
  void deps.systemNotify(`@${name}`, body).catch(() => false);
}
