import { describe, expect, it } from 'vitest';
import { MessagingApi } from './messagingApi';

function apiAnswering(body: string | Error) {
  const calls: Array<{ address: string; method: string; body?: unknown }> = [];
  const api = new MessagingApi({
    base: () => 'http://s',
    request: async (address, init) => {
      calls.push({ address, method: init?.method ?? 'GET', ...(init?.body ? { body: JSON.parse(String(init.body)) } : {}) });
      if (body instanceof Error) throw body;
      return new Response(body, { status: 500 });
    },
  });
  return { api, calls };
}

describe('messaging server client', () => {
  it('reads lists whatever the status, with missing lists and fields as empty', async () => {
    expect(await apiAnswering('{}').api.friends('amy')).toEqual([]);
    expect(await apiAnswering('{"friends":[{"name":"bob","last_seen":12,"avatar":"chip"},{"display":"x"},7]}').api.friends('amy')).toEqual([
      { name: 'bob', avatar: 'chip', last_seen: 12 },
    ]);
    expect(await apiAnswering('{"requests":[{"from":"bob"}]}').api.requests('amy', 'incoming')).toEqual([{ from: 'bob', to: '' }]);
    expect(await apiAnswering('{"messages":[{"id":3,"text":"hi"}]}').api.conversation('dm-a-b')).toEqual({
      messages: [{ id: 3, name: '', text: 'hi', time: '' }],
      last_id: 0,
    });
    expect(await apiAnswering('{"typing":["bob",3],"reads":{"bob":4,"x":"y"}}').api.presence('dm-a-b', 'amy')).toEqual({
      typing: ['bob'],
      reads: { bob: 4 },
    });
  });

  it('fails reads on answers that are not JSON and on network errors, so the last good state stays', async () => {
    await expect(apiAnswering('<html>').api.friends('amy')).rejects.toThrow();
    await expect(apiAnswering(new TypeError('Failed to fetch')).api.conversation('dm-a-b')).rejects.toThrow();
  });

  it('gives back the same value for an unchanged answer of the same read, and a new one when it changes', async () => {
    const bodies = ['{"messages":[{"id":1,"name":"bob","text":"hi","time":"t"}],"last_id":1}'];
    const api = new MessagingApi({ base: () => 'http://s', request: async () => new Response(bodies[0]) });
    const first = await api.conversation('dm-a-b');
    expect(await api.conversation('dm-a-b')).toBe(first);
    // Another room with the same body is its own read.
    const other = await api.conversation('dm-a-c');
    expect(other).toEqual(first);
    expect(other).not.toBe(first);
    bodies[0] = '<html>';
    await expect(api.conversation('dm-a-b')).rejects.toThrow();
    bodies[0] = '{"messages":[{"id":1,"name":"bob","text":"","time":"t"}],"last_id":1}';
    const changed = await api.conversation('dm-a-b');
    expect(changed.messages[0]?.text).toBe('');
    expect(await api.conversation('dm-a-b')).toBe(changed);
    const presence = await api.presence('dm-a-b', 'amy');
    expect(await api.presence('dm-a-b', 'amy')).toBe(presence);
  });

  it('reads through the transport\'s body-text shortcut when it has one', async () => {
    const read: string[] = [];
    const api = new MessagingApi({
      base: () => 'http://s',
      request: async () => new Response('{"ok":true}'),
      readText: async (address) => {
        read.push(address);
        return '{"friends":[{"name":"bob"}]}';
      },
    });
    expect(await api.friends('amy')).toEqual([{ name: 'bob' }]);
    await api.respond('bob', 'amy', true);
    expect(read).toEqual(['http://s/friends/list/amy']);
  });

  it('turns registration and heartbeat failures into "Can\'t reach the server"', async () => {
    expect(await apiAnswering('nope').api.register('amy', 'pw12', 'create')).toEqual({ ok: false, error: "Can't reach the server" });
    expect(await apiAnswering(new TypeError('x')).api.heartbeat({ name: 'amy' })).toEqual({ ok: false, error: "Can't reach the server" });
  });

  it('sends each operation to its endpoint with its body', async () => {
    const { api, calls } = apiAnswering('{"ok":true,"deleted":2}');
    await api.sendFriendRequest('amy', 'bob');
    await api.respond('bob', 'amy', true);
    await api.send('dm-amy-bob', 'amy', 'hi');
    await api.typing('dm-amy-bob', 'amy', true);
    await api.markRead('dm-amy-bob', 'amy', 9);
    await api.deleteMessage('dm-amy-bob', 4, 'amy');
    expect(await api.clear('dm-amy-bob', 'amy')).toEqual({ ok: true, deleted: 2 });
    await api.requests('amy', 'outgoing');
    await api.presence('dm-amy-bob', 'amy');
    await api.conversation('dm-amy-bob');
    expect(calls).toEqual([
      { address: 'http://s/friends/request', method: 'POST', body: { from: 'amy', to: 'bob' } },
      { address: 'http://s/friends/respond', method: 'POST', body: { from: 'bob', to: 'amy', accept: true } },
      { address: 'http://s/chat/dm-amy-bob', method: 'POST', body: { name: 'amy', text: 'hi' } },
      { address: 'http://s/chat/dm-amy-bob/typing', method: 'POST', body: { name: 'amy', typing: true } },
      { address: 'http://s/chat/dm-amy-bob/read', method: 'POST', body: { name: 'amy', last_id: 9 } },
      { address: 'http://s/chat/dm-amy-bob/delete', method: 'POST', body: { id: 4, name: 'amy' } },
      { address: 'http://s/chat/dm-amy-bob/clear', method: 'POST', body: { name: 'amy' } },
      { address: 'http://s/friends/requests/amy?direction=outgoing', method: 'GET' },
      { address: 'http://s/chat/dm-amy-bob/presence?name=amy', method: 'GET' },
      { address: 'http://s/chat/dm-amy-bob?after=0', method: 'GET' },
    ]);
  });

  it('takes the session of a sign-in answer and ends a session with its own header', async () => {
    const session = 'c'.repeat(64);
    expect(await apiAnswering(`{"ok":true,"name":"amy","session":"${session}"}`).api.register('amy', 'pw12', 'signin')).toEqual({
      ok: true,
      session,
    });
    expect(await apiAnswering('{"ok":false,"error":"Wrong username or password."}').api.register('amy', 'pw12', 'signin')).toEqual({
      ok: false,
      error: 'Wrong username or password.',
    });
    const headers: Array<string | null> = [];
    const api = new MessagingApi({
      base: () => 'http://s',
      request: async (address, init) => {
        headers.push(`${init?.method} ${address} ${new Headers(init?.headers).get('X-Brisel-Session')}`);
        throw new TypeError('Failed to fetch');
      },
    });
    await expect(api.signOut(session)).resolves.toBeUndefined();
    await api.signOut('');
    expect(headers).toEqual([`POST http://s/friends/signout ${session}`]);
  });
});
