// Control events as they travel: the watching side builds them, the sharing side checks the
// relayed ones before they reach the native injection (they come from a friend's client).

export type ControlEvent =
  | { readonly kind: 'move'; readonly x: number; readonly y: number }
  | { readonly kind: 'down' | 'up'; readonly x: number; readonly y: number; readonly button: number }
  | { readonly kind: 'wheel'; readonly dx: number; readonly dy: number }
  | {
      readonly kind: 'key';
      readonly code: string;
      readonly key: string;
      readonly state: 'down' | 'up';
      readonly ctrl: boolean;
      readonly alt: boolean;
      readonly shift: boolean;
      readonly meta: boolean;
    };

/** A control event as the server hands it on: stamped with `id` and `from`, further keys kept. */
export interface RelayedEvent {
  readonly kind: string;
  readonly id?: number;
  readonly from?: string;
  readonly [member: string]: unknown;
}

/** Most events the native batch command injects per call; longer batches are handed on in pieces. */
export const NATIVE_BATCH_LIMIT = 96;

const NUMBERS = ['x', 'y', 'dx', 'dy'] as const;
const TEXTS = ['code', 'key', 'state'] as const;

/**
 * A relayed event the native command accepts: an object with a text `kind`, numbers where
 * numbers belong, texts where texts belong and a `button` in 0–255. One bad element would make
 * the command refuse the whole batch, so bad ones are dropped one by one instead.
 */
export function isRelayedEvent(value: unknown): value is RelayedEvent {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const event = value as Record<string, unknown>;
  if (typeof event.kind !== 'string') return false;
  for (const name of NUMBERS) {
    const member = event[name];
    if (member !== undefined && member !== null && (typeof member !== 'number' || !Number.isFinite(member))) return false;
  }
  for (const name of TEXTS) {
    const member = event[name];
    if (member !== undefined && member !== null && typeof member !== 'string') return false;
  }
  const button = event.button;
  if (button !== undefined && button !== null && !(typeof button === 'number' && Number.isInteger(button) && button >= 0 && button <= 255)) return false;
  return true;
}

/** The relayed events of a frame or a read: not the own ones, only well-formed ones. */
export function foreignEvents(events: unknown, me: string): RelayedEvent[] {
  if (!Array.isArray(events)) return [];
  return events.filter((event): event is RelayedEvent => isRelayedEvent(event) && event.from !== me);
}

/** The highest integer `id` among the events, or `floor` when none is higher. */
export function highestId(events: readonly RelayedEvent[], floor: number): number {
  let highest = floor;
  for (const { id } of events) if (typeof id === 'number' && Number.isFinite(id) && id > highest) highest = id;
  return highest;
}
