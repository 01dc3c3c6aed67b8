import { QueryClient } from '@tanstack/react-query';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MessagingApi } from './api/messagingApi';
import type { SystemIdentity } from '../bridge/commandTypes';
import type { Friend, Message } from './api/types';
import { announceNewMessage } from './conversation/newMessageNotice';
import { MessagingSession } from './messagingSession';
import { memoryStore } from './storage/localStore';

/** A small in-memory server behind the real client, counting what it is asked. */
function fakeServer() {
  const state = {
    friends: [] as Friend[],
    incoming: [] as Array<{ from: string; to: string }>,
    rooms: new Map<string, Message[]>(),
    requestAnswer: { ok: true, request: { to: 'bob' } } as unknown,
    hits: [] as string[],
    requestBodies: [] as unknown[],
    heartbeats: [] as unknown[],
  };
  const api = new MessagingApi({
    base: () => '',
    request: async (address, init) => {
      const method = init?.method ?? 'GET';
      state.hits.push(`${method} ${address}`);
      const body = init?.body ? JSON.parse(String(init.body)) : {};
      let answer: unknown = { ok: true };
      if (address.startsWith('/friends/list/')) answer = { friends: state.friends };
      else if (address.includes('direction=incoming')) answer = { requests: state.incoming };
      else if (address.includes('direction=outgoing')) answer = { requests: [] };
      else if (address === '/friends/heartbeat') state.heartbeats.push(body);
      else if (address === '/friends/request') {
        state.requestBodies.push(body);
        answer = state.requestAnswer;
      }
      else if (address.startsWith('/chat/') && method === 'GET' && !address.includes('/presence')) {
        const room = address.slice(6, address.indexOf('?'));
        const messages = state.rooms.get(room) ?? [];
        answer = { messages, last_id: messages.at(-1)?.id ?? 0 };
      } else if (address.includes('/presence')) answer = { typing: [], reads: {} };
      void body;
      return new Response(JSON.stringify(answer));
    },
  });
  return { state, api };
}

beforeEach(() => vi.useFakeTimers({ now: 1_700_000_000_000 }));
afterEach(() => vi.useRealTimers());

function makeSession(api: MessagingApi, identity: SystemIdentity | null = null) {
  const toasts: Array<[string, string | undefined]> = [];
  const announced: Array<[string, string]> = [];
  const session = new MessagingSession({
    me: 'amy',
    api,
    queryClient: new QueryClient({ defaultOptions: { queries: { retry: false, gcTime: Infinity } } }),
    store: memoryStore({ 'brisel-avatar:amy': 'chip' }),
    toast: (text, level) => toasts.push([text, level]),
    systemIdentity: async () => identity,
    announce: (friend, message) => announced.push([friend.name, message.text]),
  });
  return { session, toasts, announced };
}

describe('messaging session', () => {
  it('adds friends with the field rules, the server answer and its toasts', async () => {
    const { state, api } = fakeServer();
    const { session, toasts } = makeSession(api);
    session.start();
    expect(await session.addFriend('   ')).toBe('Enter a username');
    expect(await session.addFriend('b0b')).toBe('Use only letters a-z, 2-32 characters.');
    // Refused names never reach the server.
    expect(state.hits.filter((h) => h === 'POST /friends/request')).toEqual([]);
    expect(await session.addFriend(' BOB ')).toBeNull();
    expect(state.hits.filter((h) => h === 'POST /friends/request')).toEqual(['POST /friends/request']);
    state.requestAnswer = { ok: true };
    await session.addFriend('Carl');
    state.requestAnswer = { ok: false, error: 'Already friends.' };
    await session.addFriend('bob');
    state.requestAnswer = { ok: false };
    await session.addFriend('bob');
    expect(toasts).toEqual([
      ['Friend request sent to @bob.', 'info'],
      ['Friend request sent to @Carl.', 'info'],
      ['Already friends.', 'error'],
      ["Couldn't send request", 'error'],
    ]);
    // Names go out trimmed and lower-cased.
    expect(state.requestBodies).toEqual([
      { from: 'amy', to: 'bob' },
      { from: 'amy', to: 'carl' },
      { from: 'amy', to: 'bob' },
      { from: 'amy', to: 'bob' },
    ]);
    session.stop();
  });

  it('sends the heartbeat at once and every 15 s, polls the lists every 5 s, and stops at sign-out', async () => {
    const { state, api } = fakeServer();
    const { session } = makeSession(api);
    session.start();
    await vi.advanceTimersByTimeAsync(15_000);
    const count = (prefix: string) => state.hits.filter((h) => h.startsWith(prefix)).length;
    expect(count('POST /friends/heartbeat')).toBe(2);
    expect(count('GET /friends/list/amy')).toBe(4);
    expect(count('GET /friends/requests/amy?direction=incoming')).toBe(4);
    session.stop();
    const before = state.hits.length;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(state.hits.length).toBe(before);
  });

  it('sends one heartbeat with the identity and rereads friends on demand (the Tailscale check)', async () => {
    const { state, api } = fakeServer();
    const { session } = makeSession(api, { os_user: 'amy-os', tailscale_ip: '100.64.0.9' });
    session.start();
    await vi.advanceTimersByTimeAsync(0);
    state.heartbeats.length = 0;
    state.friends = [{ name: 'bob', ip: '100.101.2.3' }];
    await session.heartbeatNow();
    await session.refreshFriends();
    expect(state.heartbeats).toEqual([{ name: 'amy', avatar: 'chip', tailscale_ip: '100.64.0.9', os_user: 'amy-os' }]);
    expect(session.snapshot().friends).toEqual([{ name: 'bob', ip: '100.101.2.3' }]);
    session.stop();
  });

  it('counts unread for a closed conversation, not for the open one, and refreshes the selected friend', async () => {
    const { state, api } = fakeServer();
    state.friends = [{ name: 'bob', last_seen: 1 }, { name: 'cy' }];
    state.rooms.set('dm-amy-bob', [{ id: 1, name: 'bob', text: 'old', time: '10:00' }]);
    const { session, announced } = makeSession(api);
    session.start();
    await vi.advanceTimersByTimeAsync(100);
    session.select(state.friends[0]!);
    state.rooms.set('dm-amy-bob', [{ id: 1, name: 'bob', text: 'old', time: '10:00' }, { id: 2, name: 'bob', text: 'new', time: '10:01' }]);
    state.rooms.set('dm-amy-cy', [{ id: 1, name: 'cy', text: 'yo', time: '10:01' }]);
    state.friends = [{ name: 'bob', last_seen: 1_700_000_010, display: 'Bobby' }, { name: 'cy' }];
    await vi.advanceTimersByTimeAsync(6000);
    expect(Object.fromEntries(session.snapshot().unread)).toEqual({ cy: 1 });
    expect(announced).toEqual([['cy', 'yo']]);
    expect(session.snapshot().selected).toEqual({ name: 'bob', last_seen: 1_700_000_010, display: 'Bobby' });
    // The open conversation was marked read with its newest id.
    expect(state.hits).toContain('POST /chat/dm-amy-bob/read');
    session.select(state.friends[1]!);
    expect(session.snapshot().unread.size).toBe(0);
    session.stop();
  });

  it('shares conversation reads between the open chat and the unread scan', async () => {
    const { state, api } = fakeServer();
    state.friends = [{ name: 'bob' }, { name: 'cy' }];
    const { session } = makeSession(api);
    session.start();
    await vi.advanceTimersByTimeAsync(100);
    session.select(state.friends[0]!);
    const start = state.hits.length;
    await vi.advanceTimersByTimeAsync(30_000);
    const reads = (room: string) => state.hits.slice(start).filter((h) => h === `GET /chat/${room}?after=0`).length;
    // 1500 ms polling of the open chat; the scan reuses those answers instead of asking again.
    expect(reads('dm-amy-bob')).toBeGreaterThanOrEqual(19);
    expect(reads('dm-amy-bob')).toBeLessThanOrEqual(21);
    expect(reads('dm-amy-cy')).toBeLessThanOrEqual(13);
    session.stop();
  });
});

describe('new-message notice', () => {
  const friend: Friend = { name: 'bob', display: 'Bobby' };
  const message = (text: string): Message => ({ id: 1, name: 'bob', text, time: '10:00' });

  it('toasts, then shows a system notification with at most 160 characters', async () => {
    const toasts: string[] = [];
    const shown: Array<[string, string]> = [];
    const deps = { toast: (t: string) => toasts.push(t), notificationsOn: () => true, systemNotify: async (t: string, b: string) => (shown.push([t, b]), true) };
    announceNewMessage(friend, message('x'.repeat(200)), deps);
    announceNewMessage({ name: 'cy' }, message(''), deps);
    expect(toasts).toEqual(['New message from @Bobby', 'New message from @cy']);
    expect(shown).toEqual([
      ['@Bobby', 'x'.repeat(160)],
      ['@cy', 'New message'],
    ]);
  });

  it('shows only the toast when notifications are off', () => {
    const systemNotify = vi.fn();
    announceNewMessage(friend, message('hi'), { toast: () => undefined, notificationsOn: () => false, systemNotify });
    expect(systemNotify).not.toHaveBeenCalled();
  });
});
