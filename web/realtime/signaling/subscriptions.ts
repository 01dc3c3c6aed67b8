// One poller per (room, peer), keyed "room peer". A subscription passes on only what that peer
// sent: the mailbox of a room can hold messages from anyone who knows its name.
import type { Pair, SignalMessage } from '../types';
import { MailboxPoller } from './mailboxPoller';
import type { SignalTransport } from './signalTransport';

export type IncomingSignal = (room: string, sender: string, message: SignalMessage) => void;

export interface SubscriptionOptions {
  readonly me: string;
  readonly transport: SignalTransport;
  readonly onMessage: IncomingSignal;
  readonly intervalMs?: number;
  readonly now?: () => number;
}

export function subscriptionKey(pair: Pair): string {
  return `${pair.room} ${pair.peer}`;
}

function isComplete(pair: Pair): boolean {
  return pair.room !== '' && pair.peer !== '';
}

export class Subscriptions {
  private readonly active = new Map<string, () => void>();

  constructor(private readonly options: SubscriptionOptions) {}

  /** The keys of the running subscriptions (for the window's diagnostics and tests). */
  keys(): string[] {
    return [...this.active.keys()];
  }

  ensure(pair: Pair): void {
    if (!isComplete(pair)) return;
    const key = subscriptionKey(pair);
    if (this.active.has(key)) return;
    const { room, peer } = pair;
    const poller = new MailboxPoller({
      room,
      me: this.options.me,
      transport: this.options.transport,
      intervalMs: this.options.intervalMs,
      now: this.options.now,
      onMessage: (sender, message) => {
        if (sender === peer) this.options.onMessage(room, sender, message);
      },
    });
    this.active.set(key, () => poller.stop());
    poller.start();
  }

  /** Makes sure every complete pair listed has a subscription and stops every other one. */
  keepOnly(pairs: readonly Pair[]): void {
    const wanted = new Set(pairs.filter(isComplete).map(subscriptionKey));
    for (const [key, stop] of this.active) {
      if (wanted.has(key)) continue;
      stop();
      this.active.delete(key);
    }
    for (const pair of pairs) this.ensure(pair);
  }

  stopAll(): void {
    for (const stop of this.active.values()) stop();
    this.active.clear();
  }
}
