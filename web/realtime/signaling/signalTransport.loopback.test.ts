// The signal requests against a real HTTP server on loopback (run under tools/netless).
import { afterEach, describe, expect, it } from 'vitest';
import { deadBase, json, LoopbackServer } from '../../testing/loopbackServer';
import { serverSignalTransport } from './signalTransport';

describe('serverSignalTransport', () => {
  let server: LoopbackServer | null = null;
  afterEach(async () => {
    await server?.stop();
    server = null;
  });

  it('posts { from, payload } as JSON to the recipient mailbox and reads its own after the cursor', async () => {
    server = await new LoopbackServer((req, res) =>
      req.method === 'POST'
        ? json(res, 200, { ok: true, id: 1 })
        : json(res, 200, { last_id: 2, messages: [{ id: 2, from: 'bob', payload: { t: 'ring', kind: 'voice' }, created_at: 1.5 }] }),
    ).start();
    const base = server.base;
    const transport = serverSignalTransport(fetch, () => base);
    transport.send('dm-alice-bob', 'bob', 'alice', { t: 'ring', kind: 'voice' });
    const answer = await transport.read('dm-alice-bob', 'alice', 1);
    expect(answer).toEqual({ lastId: 2, messages: [{ id: 2, from: 'bob', payload: { t: 'ring', kind: 'voice' }, created_at: 1.5 }] });
    const post = server.seen.find((s) => s.method === 'POST');
    expect(post?.url).toBe('/signal/dm-alice-bob/bob');
    expect(post?.headers['content-type']).toBe('application/json');
    expect(JSON.parse(post?.body ?? '')).toEqual({ from: 'alice', payload: { t: 'ring', kind: 'voice' } });
    expect(server.seen.find((s) => s.method === 'GET')?.url).toBe('/signal/dm-alice-bob/alice?after=1');
  });

  it('escapes path parts, so a name cannot reach another path', async () => {
    server = await new LoopbackServer((_req, res) => json(res, 200, { last_id: 0, messages: [] })).start();
    const base = server.base;
    const transport = serverSignalTransport(fetch, () => base);
    await transport.read('dm-a/../b', 'x?y', 0);
    expect(server.paths()).toEqual(['/signal/dm-a%2F..%2Fb/x%3Fy?after=0']);
  });

  it.each([
    ['a server error', (res: Parameters<typeof json>[0]) => json(res, 500, { ok: false, error: 'boom' })],
    ['a body that is not JSON', (res: Parameters<typeof json>[0]) => res.end('<html>')],
    ['an answer without last_id', (res: Parameters<typeof json>[0]) => json(res, 200, { messages: [] })],
  ])('a read that meets %s is the empty answer at the cursor', async (_case, answer) => {
    server = await new LoopbackServer((_req, res) => answer(res)).start();
    const base = server.base;
    await expect(serverSignalTransport(fetch, () => base).read('dm-alice-bob', 'alice', 7)).resolves.toEqual({ lastId: 7, messages: [] });
  });

  // Events in the order the server met them: each post's arrival ("in:") and its answer ("out:").
  function orderedServer(hold: (payload: string) => Promise<void>, events: string[]): LoopbackServer {
    return new LoopbackServer(async (req, res) => {
      const { payload } = JSON.parse(req.body) as { payload: { t: string; kind?: string } };
      const name = payload.kind ? `${payload.t}:${payload.kind}` : payload.t;
      events.push(`in:${name}`);
      await hold(name);
      events.push(`out:${name}`);
      json(res, 200, { ok: true, id: events.length });
    });
  }

  it('posts to one mailbox one after another, in the order sent, while other mailboxes go on', async () => {
    const events: string[] = [];
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    server = await orderedServer((name) => (name === 'remote-control-end' ? held : Promise.resolve()), events).start();
    const base = server.base;
    const transport = serverSignalTransport(fetch, () => base);
    transport.send('dm-uma-vic', 'vic', 'uma', { t: 'remote-control-end' });
    transport.send('dm-uma-vic', 'vic', 'uma', { t: 'end', kind: 'screen' });
    transport.send('dm-uma-zed', 'zed', 'uma', { t: 'ring', kind: 'voice' });
    await expect.poll(() => events).toContain('out:ring:voice');
    // The second post to vic waits for the first, held by the server; zed's does not.
    expect(events).not.toContain('in:end:screen');
    release();
    await expect.poll(() => events.length).toBe(6);
    expect(events.filter((e) => !e.endsWith('ring:voice'))).toEqual(['in:remote-control-end', 'out:remote-control-end', 'in:end:screen', 'out:end:screen']);
  });

  it('a post that never finishes holds the next one to its mailbox back only for the wait given', async () => {
    const events: string[] = [];
    server = await orderedServer((name) => (name === 'offer' ? new Promise<void>(() => {}) : Promise.resolve()), events).start();
    const base = server.base;
    const transport = serverSignalTransport(fetch, () => base, 200);
    transport.send('dm-a-b', 'b', 'a', { t: 'offer' } as never);
    transport.send('dm-a-b', 'b', 'a', { t: 'end', kind: 'voice' });
    await expect.poll(() => events, { timeout: 3_000 }).toEqual(['in:offer', 'in:end:voice', 'out:end:voice']);
  });

  it('swallows failed posts and reads nothing from a server that is gone', async () => {
    const base = await deadBase();
    const transport = serverSignalTransport(fetch, () => base);
    expect(() => transport.send('dm-alice-bob', 'bob', 'alice', { t: 'end', kind: 'voice' })).not.toThrow();
    await expect(transport.read('dm-alice-bob', 'alice', 4)).resolves.toEqual({ lastId: 4, messages: [] });
  });
});
