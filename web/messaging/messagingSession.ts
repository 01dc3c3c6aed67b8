import type { QueryClient } from '@tanstack/react-query';
import type { SystemIdentity } from '../bridge/commandTypes';
import type { MessagingApi, RequestDirection } from './api/messagingApi';
import type { Conversation, Friend, FriendRequest, Message } from './api/types';
import { shownName } from './api/types';
import { clearMineToast } from './conversation/clearMine';
import { ConversationSession } from './conversation/conversationSession';
import { roomId } from './conversation/roomId';
import { UnreadScanner } from './conversation/unreadScanner';
import { heartbeatBody, heartbeatLoop } from './friends/heartbeat';
import { chooseAvatar, initialAvatar, type AvatarId } from './identity/avatars';
import { isValidUserName, normaliseUserName, USER_NAME_RULE_TEXT } from './identity/userName';
import { ChainedLoop } from './loops/chainedLoop';
import { FRESH_MS, messagingKeys } from './queryKeys';
import type { KeyValueStore } from './storage/localStore';

export const FRIEND_LISTS_POLL_MS = 5000;

export type MainTab = 'chat' | 'artifacts';

export interface SessionSnapshot {
  readonly avatar: AvatarId;
  readonly friends: readonly Friend[];
  readonly incoming: readonly FriendRequest[];
  readonly outgoing: readonly FriendRequest[];
  readonly selected: Friend | null;
  readonly tab: MainTab;
  readonly unread: ReadonlyMap<string, number>;
}

export interface SessionDeps {
  readonly me: string;
  readonly api: MessagingApi;
  readonly queryClient: QueryClient;
  readonly store: KeyValueStore;
  toast(text: string, level?: 'info' | 'error'): void;
  systemIdentity(): Promise<SystemIdentity | null>;
  /** A new message from a friend whose chat is not in view. */
  announce(friend: Friend, message: Message): void;
  readonly intervals?: Partial<Record<'heartbeat' | 'lists' | 'conversation' | 'presence' | 'scan', number>>;
}

function sameJson(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/**
 * Everything the signed-in main screen keeps running: the heartbeat, the friend and request
 * lists, the unread scan and the open conversation. React subscribes to its snapshot.
 */
export class MessagingSession {
  private state: SessionSnapshot;
  private readonly listeners = new Set<() => void>();
  private readonly loops: ChainedLoop[];
  private readonly scanner: UnreadScanner;
  private open: ConversationSession | null = null;
  private readonly openListeners = new Set<() => void>();
  private markedId = -1;
  private running = false;

  constructor(private readonly deps: SessionDeps) {
    const every = deps.intervals ?? {};
    this.state = {
      avatar: initialAvatar(deps.store, deps.me),
      friends: [],
      incoming: [],
      outgoing: [],
      selected: null,
      tab: 'chat',
      unread: new Map(),
    };
    this.scanner = new UnreadScanner({
      me: deps.me,
      read: (room) =>
        deps.queryClient.fetchQuery({
          queryKey: messagingKeys.conversation(room),
          queryFn: () => deps.api.conversation(room),
          staleTime: FRESH_MS,
        }),
      isChatOpen: (name) => this.state.selected?.name === name && this.state.tab === 'chat',
      notify: (friend, message) => deps.announce(friend, message),
      ...(every.scan !== undefined ? { intervalMs: every.scan } : {}),
    });
    this.scanner.subscribe(() => this.patch({ unread: this.scanner.unread() }));
    const lists = every.lists ?? FRIEND_LISTS_POLL_MS;
    this.loops = [
      heartbeatLoop({
        me: deps.me,
        store: deps.store,
        send: (body) => deps.api.heartbeat(body),
        systemIdentity: deps.systemIdentity,
        ...(every.heartbeat !== undefined ? { intervalMs: every.heartbeat } : {}),
      }),
      new ChainedLoop(() => this.readFriends(), lists),
      new ChainedLoop(() => this.readRequests('incoming'), lists),
      new ChainedLoop(() => this.readRequests('outgoing'), lists),
    ];
  }

  get me(): string {
    return this.deps.me;
  }

  snapshot = (): SessionSnapshot => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The open conversation, or null; changes when another friend is selected. */
  conversation = (): ConversationSession | null => this.open;

  subscribeConversation = (listener: () => void): (() => void) => {
    this.openListeners.add(listener);
    return () => this.openListeners.delete(listener);
  };

  start(): void {
    if (this.running) return;
    this.running = true;
    for (const loop of this.loops) loop.start();
    this.scanner.resume();
    this.open?.start();
  }

  stop(): void {
    this.running = false;
    for (const loop of this.loops) loop.stop();
    this.scanner.stop();
    this.open?.stop();
  }

  private patch(change: Partial<SessionSnapshot>): void {
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }

  // --- friends and requests ---

  /** One heartbeat at once (the Tailscale setup check); its failure is the caller's to ignore. */
  async heartbeatNow(): Promise<void> {
    const deps = this.deps;
    await deps.api.heartbeat(await heartbeatBody({ me: deps.me, store: deps.store, systemIdentity: deps.systemIdentity, send: (b) => deps.api.heartbeat(b) }));
  }

  /** Reads the friend list now (their reported addresses included). */
  refreshFriends(): Promise<void> {
    return this.readFriends();
  }

  private async readFriends(): Promise<void> {
    const friends = await this.deps.queryClient.fetchQuery({
      queryKey: messagingKeys.friends(this.deps.me),
      queryFn: () => this.deps.api.friends(this.deps.me),
      staleTime: 0,
    });
    if (!this.running) return;
    this.takeFriends(friends);
  }

  private takeFriends(friends: Friend[]): void {
    if (sameJson(friends, this.state.friends)) return;
    const change: { -readonly [K in keyof SessionSnapshot]?: SessionSnapshot[K] } = { friends };
    const selected = this.state.selected;
    if (selected) {
      const fresh = friends.find((f) => f.name === selected.name);
      if (fresh && (fresh.display !== selected.display || fresh.ip !== selected.ip || fresh.last_seen !== selected.last_seen)) {
        change.selected = fresh;
      }
    }
    this.patch(change);
    this.prefetch(friends);
    this.scanner.setFriends(friends);
  }

  /** Every friend's conversation into the cache, unless a fresh copy is there already. */
  private prefetch(friends: readonly Friend[]): void {
    for (const friend of friends) {
      const room = this.roomOf(friend.name);
      void this.deps.queryClient.prefetchQuery({
        queryKey: messagingKeys.conversation(room),
        queryFn: () => this.deps.api.conversation(room),
        staleTime: FRESH_MS,
      });
    }
  }

  private roomOf(name: string): string {
    return roomId(this.deps.me, name);
  }

  private async readRequests(direction: RequestDirection): Promise<void> {
    const requests = await this.deps.queryClient.fetchQuery({
      queryKey: messagingKeys.requests(this.deps.me, direction),
      queryFn: () => this.deps.api.requests(this.deps.me, direction),
      staleTime: 0,
    });
    if (!this.running) return;
    const key = direction === 'incoming' ? 'incoming' : 'outgoing';
    if (!sameJson(requests, this.state[key])) this.patch({ [key]: requests });
  }

  private refreshLists(friendsToo: boolean): Promise<unknown> {
    const reads: Promise<void>[] = [this.readRequests('incoming'), this.readRequests('outgoing')];
    if (friendsToo) reads.push(this.readFriends());
    return Promise.allSettled(reads);
  }

  /** Sends a friend request; answers the field error when nothing was sent, else null. */
  async addFriend(typed: string): Promise<string | null> {
    const name = normaliseUserName(typed);
    if (name === '') return 'Enter a username';
    if (!isValidUserName(name)) return USER_NAME_RULE_TEXT;
    let answer: Awaited<ReturnType<MessagingApi['sendFriendRequest']>>;
    try {
      answer = await this.deps.api.sendFriendRequest(this.deps.me, name);
    } catch {
      answer = { ok: false };
    }
    void this.refreshLists(true);
    if (!answer.ok) this.deps.toast(answer.error || "Couldn't send request", 'error');
    else this.deps.toast(`Friend request sent to @${answer.request?.to ?? typed.trim()}.`, 'info');
    return null;
  }

  async accept(from: string): Promise<void> {
    await this.deps.api.respond(from, this.deps.me, true).catch(() => undefined);
    await this.refreshLists(true);
  }

  async decline(from: string): Promise<void> {
    await this.deps.api.respond(from, this.deps.me, false).catch(() => undefined);
    await this.refreshLists(false);
  }

  chooseAvatar(id: AvatarId): void {
    this.patch({ avatar: id });
    chooseAvatar(this.deps.store, this.deps.me, id);
  }

  // --- the open conversation ---

  select(friend: Friend): void {
    if (this.state.selected?.name !== friend.name) {
      this.open?.stop();
      this.markedId = -1;
      this.open = new ConversationSession({
        me: this.deps.me,
        friend,
        api: this.deps.api,
        queryClient: this.deps.queryClient,
        onConversation: (conversation) => this.conversationArrived(conversation),
        ...(this.deps.intervals?.conversation !== undefined ? { conversationMs: this.deps.intervals.conversation } : {}),
        ...(this.deps.intervals?.presence !== undefined ? { presenceMs: this.deps.intervals.presence } : {}),
      });
      if (this.running) this.open.start();
      for (const listener of [...this.openListeners]) listener();
    }
    this.patch({ selected: friend, tab: 'chat' });
    this.chatShown();
  }

  setTab(tab: MainTab): void {
    if (tab === this.state.tab) return;
    this.patch({ tab });
    if (tab === 'chat') this.chatShown();
  }

  /** Opening the chat tab marks everything read. */
  private chatShown(): void {
    const conversation = this.open?.cached();
    this.markRead(conversation?.last_id ?? 0);
  }

  private conversationArrived(conversation: Conversation): void {
    if (this.state.tab === 'chat' && conversation.last_id !== this.markedId) this.markRead(conversation.last_id);
  }

  private markRead(lastId: number): void {
    const open = this.open;
    if (!open) return;
    this.scanner.clearCount(open.friend.name);
    this.markedId = lastId;
    void open.markRead(lastId);
  }

  /** The message field changed. */
  typed(text: string): void {
    if (text !== '' && this.state.tab !== 'chat') this.setTab('chat');
    this.open?.typing.textChanged(text);
  }

  /** Sends the field's text; answers false when it could not be posted. */
  async send(text: string): Promise<boolean> {
    if (!this.open || text.trim() === '') return true;
    this.setTab('chat');
    return this.open.send(text);
  }

  async clearMine(): Promise<void> {
    if (!this.open) return;
    const result = await this.open.clearMine();
    const toast = clearMineToast(result);
    this.deps.toast(toast.text, toast.level);
  }

  friendByName(name: string): Friend | undefined {
    return this.state.friends.find((f) => f.name === name);
  }

  shownNameOf(name: string): string {
    const friend = this.friendByName(name);
    return friend ? shownName(friend) : name;
  }
}
