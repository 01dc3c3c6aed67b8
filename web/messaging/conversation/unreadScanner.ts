import type { Conversation, Friend, Message } from '../api/types';
import { ChainedLoop } from '../loops/chainedLoop';
import { roomId } from './roomId';

export const UNREAD_SCAN_MS = 2500;
export const UNREAD_CAP = 99;

export interface UnreadScanDeps {
  readonly me: string;
  /** Reads a room's conversation through the shared cache. */
  read(room: string): Promise<Conversation>;
  /** True while this friend's conversation is open on the chat tab. */
  isChatOpen(friendName: string): boolean;
  /** A new message arrived from a friend whose chat is not in view. */
  notify(friend: Friend, message: Message): void;
  readonly intervalMs?: number;
}

/**
 * Counts unread messages per friend by reading every conversation every 2500 ms. The first
 * scan after the friend list fills only records where each conversation stands, so messages
 * that arrived while the client was closed neither count nor notify.
 */
export class UnreadScanner {
  private friends: readonly Friend[] = [];
  private friendKey = '';
  private readonly lastSeen = new Map<string, number>();
  private counts: ReadonlyMap<string, number> = new Map();
  private recorded = false;
  private scanning = false;
  // Bumped when the friend list empties, so a scan in flight does not write into the new state.
  private epoch = 0;
  private readonly loop: ChainedLoop;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly deps: UnreadScanDeps) {
    this.loop = new ChainedLoop(() => this.scan(), deps.intervalMs ?? UNREAD_SCAN_MS);
  }

  unread = (): ReadonlyMap<string, number> => this.counts;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The latest friend list; a change in the set of names restarts the scan at once. */
  setFriends(friends: readonly Friend[]): void {
    this.friends = friends;
    const key = friends.map((f) => f.name).sort().join('\n');
    if (key === this.friendKey) return;
    this.friendKey = key;
    this.loop.stop();
    if (friends.length === 0) {
      this.epoch++;
      this.lastSeen.clear();
      this.recorded = false;
      this.setCounts(new Map());
      return;
    }
    this.loop.start();
  }

  clearCount(friendName: string): void {
    if ((this.counts.get(friendName) ?? 0) === 0) return;
    const next = new Map(this.counts);
    next.delete(friendName);
    this.setCounts(next);
  }

  stop(): void {
    this.loop.stop();
  }

  /** Starts scanning again after stop(), when there are friends. */
  resume(): void {
    if (this.friends.length > 0) this.loop.start();
  }

  /** One scan; skipped while another runs. */
  async scan(): Promise<void> {
    if (this.scanning || this.friends.length === 0) return;
    this.scanning = true;
    const epoch = this.epoch;
    try {
      const friends = this.friends;
      const answers = await Promise.all(
        friends.map((friend) =>
          this.deps.read(roomId(this.deps.me, friend.name)).then(
            (conversation) => ({ friend, conversation }),
            () => null,
          ),
        ),
      );
      if (epoch !== this.epoch) return;
      const next = new Map(this.counts);
      let answered = false;
      for (const answer of answers) {
        if (!answer) continue;
        answered = true;
        const { friend, conversation } = answer;
        const seen = this.lastSeen.get(friend.name) ?? 0;
        const fresh = conversation.messages.filter((m) => m.id > seen && m.name !== this.deps.me && m.text !== '');
        this.lastSeen.set(friend.name, conversation.last_id);
        if (!this.recorded || fresh.length === 0 || this.deps.isChatOpen(friend.name)) continue;
        next.set(friend.name, Math.min(UNREAD_CAP, (next.get(friend.name) ?? 0) + fresh.length));
        this.deps.notify(friend, fresh[fresh.length - 1]!);
      }
      // A first scan that reached nobody recorded nothing; the next one records instead, so old
      // messages are not announced as new once the server comes back.
      if (answered) this.recorded = true;
      this.setCounts(next);
    } finally {
      this.scanning = false;
    }
  }

  private setCounts(next: ReadonlyMap<string, number>): void {
    const same = next.size === this.counts.size && [...next].every(([k, v]) => this.counts.get(k) === v);
    if (same) return;
    this.counts = next;
    for (const listener of [...this.listeners]) listener();
  }
}
