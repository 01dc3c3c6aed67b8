import type { Message } from '../api/types';

// Call, screen and game activity entries that older clients wrote as plain messages.
const ACTIVITY_PREFIXES = ['🎙', '🖥', '🎮'];

export function isShownMessage(message: Message): boolean {
  if (message.launch !== undefined) return false;
  if (ACTIVITY_PREFIXES.some((p) => message.text.startsWith(p))) return false;
  return message.file !== undefined || message.text !== '';
}

export function shownMessages(messages: readonly Message[]): Message[] {
  return messages.filter(isShownMessage);
}
