import type { QueryClient } from '@tanstack/react-query';
import type { MessagingApi } from '../api/messagingApi';
import type { ChatPresence, Conversation, Friend } from '../api/types';
import { ChainedLoop } from '../loops/chainedLoop';
import { messagingKeys } from '../queryKeys';
import { clearMine, type ClearMineResult } from './clearMine';
import { roomId } from './roomId';
import { shownMessages } from './shownMessages';
import { TypingReporter } from './typingReporter';

export const CONVERSATION_POLL_MS = 1500;
export const PRESENCE_POLL_MS = 1200;

export interface ConversationDeps {
  readonly me: string;
  readonly friend: Friend;
  readonly api: MessagingApi;
  readonly queryClient: QueryClient;
  /** Called with every conversation answer the poll brings. */
  onConversation?(conversation: Conversation): void;
  readonly conversationMs?: number;
  readonly presenceMs?: number;
}

/** The open conversation with one friend: its polls and what the user can do in it. */
export class ConversationSession {
  readonly room: string;
  readonly typing: TypingReporter;
  private readonly conversationLoop: ChainedLoop;
  private readonly presenceLoop: ChainedLoop;
  private stopped = false;

  constructor(private readonly deps: ConversationDeps) {
    this.room = roomId(deps.me, deps.friend.name);
    this.typing = new TypingReporter((typing) => this.sendTyping(typing));
    this.conversationLoop = new ChainedLoop(() => this.readConversation(), deps.conversationMs ?? CONVERSATION_POLL_MS);
    this.presenceLoop = new ChainedLoop(() => this.readPresence(), deps.presenceMs ?? PRESENCE_POLL_MS);
  }

  get friend(): Friend {
    return this.deps.friend;
  }

  start(): void {
    this.stopped = false;
    this.conversationLoop.start();
    this.presenceLoop.start();
  }

  /** Leaves the conversation: polls end and the friend is told I stopped typing. */
  stop(): void {
    if (this.stopped) return;
    this.stopped = true;
    this.conversationLoop.stop();
    this.presenceLoop.stop();
    this.typing.leave();
  }

  cached(): Conversation | undefined {
    return this.deps.queryClient.getQueryData(messagingKeys.conversation(this.room));
  }

  async readConversation(): Promise<Conversation> {
    const conversation = await this.deps.queryClient.fetchQuery({
      queryKey: messagingKeys.conversation(this.room),
      queryFn: () => this.deps.api.conversation(this.room),
      staleTime: 0,
    });
    if (!this.stopped) this.deps.onConversation?.(conversation);
    return conversation;
  }

  readPresence(): Promise<ChatPresence> {
    return this.deps.queryClient.fetchQuery({
      queryKey: messagingKeys.presence(this.room),
      queryFn: () => this.deps.api.presence(this.room, this.deps.me),
      staleTime: 0,
    });
  }

  private sendTyping(typing: boolean): void {
    this.deps.api.typing(this.room, this.deps.me, typing).catch(() => undefined);
  }

  /** Posts a text message. Answers false when the post failed, so the caller can keep the text. */
  async send(text: string): Promise<boolean> {
    const trimmed = text.trim();
    if (trimmed === '') return true;
    this.typing.cancel();
    this.sendTyping(false);
    let sent = true;
    try {
      await this.deps.api.send(this.room, this.deps.me, trimmed);
    } catch {
      sent = false;
    }
    this.sendTyping(false);
    this.refresh();
    return sent;
  }

  private refresh(): void {
    this.readConversation().catch(() => undefined);
    this.readPresence().catch(() => undefined);
  }

  async markRead(lastId: number): Promise<void> {
    if (lastId === 0) return;
    try {
      await this.deps.api.markRead(this.room, this.deps.me, lastId);
    } catch {
      return;
    }
    this.readPresence().catch(() => undefined);
  }

  async remove(id: number): Promise<void> {
    await this.deps.api.deleteMessage(this.room, id, this.deps.me).catch(() => undefined);
    await this.readConversation().catch(() => undefined);
  }

  clearMine(): Promise<ClearMineResult> {
    const mine = shownMessages(this.cached()?.messages ?? []).filter((m) => m.name === this.deps.me);
    return clearMine(this.room, mine, {
      clear: () => this.deps.api.clear(this.room, this.deps.me),
      deleteOne: (id) => this.deps.api.deleteMessage(this.room, id, this.deps.me),
      refresh: () => this.readConversation(),
    });
  }
}
