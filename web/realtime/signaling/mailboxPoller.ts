// One mailbox (room, own name) read every 400 ms after the previous read ended. A client that was
// away finds rings and offers piled up; the first pass drops those older than 20 s so a stale
// call is never acted on.
import { ChainedLoop } from '../../messaging/loops/chainedLoop';
import type { SignalMessage, StoredSignal } from '../types';
import type { SignalTransport } from './signalTransport';

export const POLL_INTERVAL_MS = 400;
const SEEN_LIMIT = 500;
const FIRST_PASS_MAX_AGE_S = 20;

export interface MailboxPollerOptions {
  readonly room: string;
  readonly me: string;
  readonly transport: SignalTransport;
  readonly onMessage: (sender: string, message: SignalMessage) => void;
  readonly intervalMs?: number;
  /** Milliseconds since 1970; the staleness rule compares against it. */
  readonly now?: () => number;
}

function seenKey(message: StoredSignal): string {
  return `${message.id}:${message.created_at ?? ''}:${message.from}`;
}

export class MailboxPoller {
  private cursor = 0;
  private firstPass = true;
  private seen = new Set<string>();
  private stopped = false;
  private readonly loop: ChainedLoop;
  private readonly now: () => number;

  constructor(private readonly options: MailboxPollerOptions) {
    this.now = options.now ?? Date.now;
    this.loop = new ChainedLoop(() => this.poll(), options.intervalMs ?? POLL_INTERVAL_MS);
  }

  start(): void {
    if (this.stopped) return;
    this.loop.start();
  }

  /** Cancels the scheduled read; a read in flight ends without handing anything on. */
  stop(): void {
    this.stopped = true;
    this.loop.stop();
  }

  private async poll(): Promise<void> {
    const { room, me, transport } = this.options;
    const answer = await transport.read(room, me, this.cursor);
    if (this.stopped) return;
    if (answer.lastId < this.cursor) {
      // The server's mailbox was reset (a restart): read it again from the start, as on arrival.
      this.cursor = 0;
      this.firstPass = true;
      return;
    }
    this.cursor = answer.lastId;
    const nowSeconds = this.now() / 1000;
    for (const message of answer.messages) {
      if (this.stopped) return;
      if (message.from === me) continue;
      const key = seenKey(message);
      if (this.seen.has(key)) continue;
      if (this.seen.size > SEEN_LIMIT) this.seen = new Set();
      this.seen.add(key);
      if (this.firstPass && (message.created_at === undefined || nowSeconds - message.created_at > FIRST_PASS_MAX_AGE_S)) continue;
      try {
        this.options.onMessage(message.from, message.payload);
      } catch (error) {
        console.error('[P2P] a signaling message could not be handled', error);
      }
    }
    this.firstPass = false;
  }
}
