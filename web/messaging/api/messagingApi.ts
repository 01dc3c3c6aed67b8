import { OrderedPosts } from '../../server/orderedPosts';
import { currentServerBase } from '../../server/serverClient';
import { pageReadText, pageRequest } from './pageReads';
import {
  parseClear,
  parseConversation,
  parseFriendRequestAnswer,
  parseFriends,
  parseOk,
  parsePresence,
  parseRegisterAnswer,
  parseRequests,
} from './parse';
import type {
  ChatPresence,
  ClearAnswer,
  Conversation,
  Friend,
  FriendRequest,
  FriendRequestAnswer,
  OkAnswer,
  RegisterAnswer,
} from './types';

export const CANT_REACH_SERVER = "Can't reach the server";

export interface Transport {
  /** The current server base; endpoint paths are appended to it. */
  base(): string;
  /** The request wrapper (invite header, failover). */
  request(address: string, init?: RequestInit): Promise<Response>;
  /** A plain read's body text, when the transport has a cheaper way than a Response. */
  readText?(address: string): Promise<string>;
}

export const pageTransport: Transport = { base: currentServerBase, request: pageRequest, readText: pageReadText };

export type RequestDirection = 'incoming' | 'outgoing';

/**
 * Every messaging endpoint of the Brisel server. Reads reject on a network failure or an answer
 * that is not JSON; the status code is not looked at (the server answers JSON on failure too).
 */
export class MessagingApi {
  // The last answer of each polled read: the same body again gives back the same parsed value,
  // so an unchanged 500-message conversation is neither parsed nor compared again, and the
  // shared cache keeps its reference (React then skips the re-render).
  private readonly lastReads = new Map<string, { readonly body: string; readonly value: unknown }>();
  private readonly messagePosts = new OrderedPosts();

  constructor(private readonly transport: Transport = pageTransport) {}

  private async read<T>(path: string, parse: (body: unknown) => T): Promise<T> {
    const address = this.transport.base() + path;
    const body = this.transport.readText ? await this.transport.readText(address) : await (await this.transport.request(address)).text();
    const last = this.lastReads.get(address);
    if (last !== undefined && last.body === body) return last.value as T;
    const value = parse(JSON.parse(body) as unknown);
    this.lastReads.set(address, { body, value });
    return value;
  }

  private async json(path: string, init?: RequestInit): Promise<unknown> {
    const response = await this.transport.request(this.transport.base() + path, init);
    const body = await response.text();
    return JSON.parse(body) as unknown;
  }

  private post(path: string, body: unknown): Promise<unknown> {
    return this.json(path, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
  }

  async register(name: string, password: string, mode: 'create' | 'signin'): Promise<RegisterAnswer> {
    try {
      return parseRegisterAnswer(await this.post('/friends/register', { name, display: name, password, role: 'user', mode }));
    } catch {
      return { ok: false, error: CANT_REACH_SERVER };
    }
  }

  /** Ends `session` on the server. Failures are ignored: the client forgets it either way. */
  async signOut(session: string): Promise<void> {
    if (session === '') return;
    try {
      await this.json('/friends/signout', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Brisel-Session': session },
        body: '{}',
      });
    } catch {
      // unreachable or not JSON: nothing more to do
    }
  }

  async heartbeat(body: { name: string; avatar?: string; tailscale_ip?: string; os_user?: string }): Promise<OkAnswer> {
    try {
      return parseOk(await this.post('/friends/heartbeat', body));
    } catch {
      return { ok: false, error: CANT_REACH_SERVER };
    }
  }

  async friends(me: string): Promise<Friend[]> {
    return this.read(`/friends/list/${me}`, parseFriends);
  }

  async requests(me: string, direction: RequestDirection): Promise<FriendRequest[]> {
    return this.read(`/friends/requests/${me}?direction=${direction}`, parseRequests);
  }

  async sendFriendRequest(from: string, to: string): Promise<FriendRequestAnswer> {
    return parseFriendRequestAnswer(await this.post('/friends/request', { from, to }));
  }

  async respond(from: string, to: string, accept: boolean): Promise<void> {
    await this.post('/friends/respond', { from, to, accept });
  }

  async conversation(room: string): Promise<Conversation> {
    return this.read(`/chat/${room}?after=0`, parseConversation);
  }

  /** Messages to one conversation leave one after another, so they are stored in the order sent. */
  async send(room: string, name: string, text: string): Promise<void> {
    await this.messagePosts.run(room, () => this.post(`/chat/${room}`, { name, text }));
  }

  async presence(room: string, me: string): Promise<ChatPresence> {
    return this.read(`/chat/${room}/presence?name=${me}`, parsePresence);
  }

  async typing(room: string, name: string, typing: boolean): Promise<void> {
    await this.post(`/chat/${room}/typing`, { name, typing });
  }

  async markRead(room: string, name: string, lastId: number): Promise<void> {
    await this.post(`/chat/${room}/read`, { name, last_id: lastId });
  }

  async deleteMessage(room: string, id: number, name: string): Promise<OkAnswer> {
    return parseOk(await this.post(`/chat/${room}/delete`, { id, name }));
  }

  async clear(room: string, name: string): Promise<ClearAnswer> {
    return parseClear(await this.post(`/chat/${room}/clear`, { name }));
  }
}
