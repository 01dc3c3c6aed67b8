// Keeps the realtime controller in step with the messaging session: one watched pair per friend
// (and the open conversation's, when its friend is not in the list), the open conversation as
// the current pair; and an incoming ring brings the caller's conversation into view.
import type { Friend } from '../../messaging/api/types';
import { roomId } from '../../messaging/conversation/roomId';
import type { Pair, RealtimeSnapshot } from '../types';

export interface FollowedSession {
  readonly me: string;
  subscribe(listener: () => void): () => void;
  snapshot(): { readonly friends: readonly Friend[]; readonly selected: Friend | null };
  /** Opens the friend's conversation in the chat view. */
  select(friend: Friend): void;
}

export interface FollowingController {
  subscribe(listener: () => void): () => void;
  snapshot(): RealtimeSnapshot;
  watch(pairs: readonly Pair[]): void;
  open(room: string, peer: string): void;
}

export class ConversationFollower {
  private watchedKey: string | null = null;
  private openKey: string | null = null;
  private stops: (() => void)[] = [];

  constructor(
    private readonly session: FollowedSession,
    private readonly controller: FollowingController,
  ) {}

  start(): void {
    if (this.stops.length > 0) return;
    this.stops = [this.session.subscribe(() => this.sync()), this.controller.subscribe(() => this.sync())];
    this.sync();
  }

  stop(): void {
    for (const stop of this.stops) stop();
    this.stops = [];
  }

  private sync(): void {
    const { friends, selected } = this.session.snapshot();
    const me = this.session.me;
    const pairs: Pair[] = friends.map((friend) => ({ room: roomId(me, friend.name), peer: friend.name }));
    if (selected && !friends.some((friend) => friend.name === selected.name)) pairs.push({ room: roomId(me, selected.name), peer: selected.name });
    const watchedKey = pairs.map((pair) => `${pair.room} ${pair.peer}`).join('\n');
    if (watchedKey !== this.watchedKey) {
      this.watchedKey = watchedKey;
      this.controller.watch(pairs);
    }

    const voice = this.controller.snapshot().voice;
    const openKey = `${selected?.name ?? ''}\n${voice.phase}`;
    if (selected && openKey !== this.openKey) {
      this.openKey = openKey;
      this.controller.open(roomId(me, selected.name), selected.name);
    } else if (!selected) {
      this.openKey = openKey;
    }
  }
}

/** A ring that reached the user: the caller's conversation opens when it is a friend's and not open. */
export function openCallerConversation(session: Pick<FollowedSession, 'snapshot' | 'select'>, caller: string): void {
  const { friends, selected } = session.snapshot();
  const friend = friends.find((f) => f.name === caller);
  if (friend && selected?.name !== caller) session.select(friend);
}
