import { currentServerBase, serverRequest } from '../../server/serverClient';
import {
  parseClear,
  parseConversation,
  parseFriendRequestAnswer,
  parseFriends,
  parseOk,
  parsePresence,
  parseRequests,
} from './parse';
import type { ChatPresence, ClearAnswer, Conversation, Friend, FriendRequest, FriendRequestAnswer, OkAnswer } from './types';

export const CANT_REACH_SERVER = "Can't reach the server";

export interface Transport {
  /** The current server base; endpoint paths are appended to it. */
  base(): string;
  /** The request wrapper (invite header, failover). */
  request(address: string, init?: RequestInit): Promise<Response>;
}

export const pageTransport: Transport = { base: currentServerBase, request: serverRequest };

export type RequestDirection = 'incoming' | 'outgoing';

/**
 * Every messaging endpoint of the Brisel server. Reads reject on a network failure or an answer
 * that is not JSON; the status code is not looked at (the server answers JSON on failure too).
 */
export class MessagingApi {
  constructor(private readonly transport: Transport = pageTransport) {}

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

  async register(name: string, password: string, mode: 'create' | 'signin'): Promise<OkAnswer> {
    try {
      return parseOk(await this.post('/friends/register', { name, display: name, password, role: 'user', mode }));
    } catch {
      return { ok: false, error: CANT_REACH_SERVER };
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
    return parseFriends(await this.json(`/friends/list/${me}`));
  }

  async requests(me: string, direction: RequestDirection): Promise<FriendRequest[]> {
    return parseRequests(await this.json(`/friends/requests/${me}?direction=${direction}`));
  }

  async sendFriendRequest(from: string, to: string): Promise<FriendRequestAnswer> {
    return parseFriendRequestAnswer(await this.post('/friends/request', { from, to }));
  }

  async respond(from: string, to: string, accept: boolean): Promise<void> {
    await this.post('/friends/respond', { from, to, accept });
  }

  async conversation(room: string): Promise<Conversation> {
    return parseConversation(await this.json(`/chat/${room}?after=0`));
  }

  async send(room: string, name: string, text: string): Promise<void> {
    await this.post(`/chat/${room}`, { name, text });
  }

  async presence(room: string, me: string): Promise<ChatPresence> {
    return parsePresence(await this.json(`/chat/${room}/presence?name=${me}`));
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
