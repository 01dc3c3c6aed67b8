// Reading the mailbox answers of the server. Everything in them was written by some client, so
// each member is checked; a message that is not well formed is dropped, never thrown on.
import type { SignalMessage, StoredSignal } from '../types';

/** One read of a mailbox: the highest id the server holds and the messages after the cursor. */
export interface MailboxAnswer {
  readonly lastId: number;
  readonly messages: readonly StoredSignal[];
}

/** What a failed or unreadable read counts as: nothing new, the cursor unchanged. */
export function emptyAnswer(cursor: number): MailboxAnswer {
  return { lastId: cursor, messages: [] };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export function asSignalMessage(value: unknown): SignalMessage | null {
  if (!isRecord(value) || typeof value.t !== 'string' || value.t === '') return null;
  return value as SignalMessage;
}

export function asStoredSignal(value: unknown): StoredSignal | null {
  if (!isRecord(value)) return null;
  const { id, from, payload, created_at: createdAt } = value;
  if (typeof id !== 'number' || !Number.isSafeInteger(id)) return null;
  if (typeof from !== 'string' || from === '') return null;
  const message = asSignalMessage(payload);
  if (!message) return null;
  if (createdAt === undefined || createdAt === null) return { id, from, payload: message };
  if (typeof createdAt !== 'number' || !Number.isFinite(createdAt)) return null;
  return { id, from, payload: message, created_at: createdAt };
}

/** The answer of `GET /signal/{room}/{me}?after={cursor}`; anything unreadable is the empty answer. */
export function parseMailboxAnswer(body: unknown, cursor: number): MailboxAnswer {
  if (!isRecord(body)) return emptyAnswer(cursor);
  const { last_id: lastId, messages } = body;
  if (typeof lastId !== 'number' || !Number.isSafeInteger(lastId) || !Array.isArray(messages)) return emptyAnswer(cursor);
  const stored: StoredSignal[] = [];
  for (const item of messages) {
    const message = asStoredSignal(item);
    if (message) stored.push(message);
  }
  return { lastId, messages: stored };
}
