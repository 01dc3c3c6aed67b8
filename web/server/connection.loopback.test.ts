// The server connection against real HTTP servers on loopback (run under tools/netless).
import { afterEach, describe, expect, it } from 'vitest';
import { deadBase, json, LoopbackServer, type Route } from '../testing/loopbackServer';
import { fetchRead } from '../messaging/api/fetchRead';
import { ReadChannel, type ReadReply, type ReadRequest, type WorkerLike } from '../messaging/api/readChannel';
import { GATEWAY_STATUSES, ServerConnection } from './connection';

const TOKEN = 'Lq7mWz2Rt9PaVx4Nc8DkHs3Jf6GbYe5T';

/** Answers /health with 200 and echoes every other request back as JSON. */
const healthyEcho: Route = (req, res) => {
  if (req.url === '/health') return json(res, 200, { ok: true });
  json(res, 200, { method: req.method, url: req.url, body: req.body, invite: req.headers['x-brisel-invite'] ?? null });
};

/** The read worker's own fetching, run in this process instead of a Worker (Node has none). */
class InProcessWorker implements WorkerLike {
  private onMessage: ((event: MessageEvent<ReadReply>) => void) | undefined;
  addEventListener(type: 'message' | 'error', listener: never): void {
    if (type === 'message') this.onMessage = listener;
  }
  postMessage(request: ReadRequest): void {
    void fetchRead(request).then((reply) => this.onMessage?.({ data: reply } as MessageEvent<ReadReply>));
  }
}

describe('server connection on loopback', () => {
  const servers: LoopbackServer[] = [];
  async function serve(route: Route): Promise<LoopbackServer> {
    const server = await new LoopbackServer(route).start();
    servers.push(server);
    return server;
  }
  afterEach(async () => {
    await Promise.all(servers.splice(0).map((s) => s.stop().catch(() => undefined)));
  });

  function connect(candidates: string[], inviteToken = TOKEN): ServerConnection {
    return new ServerConnection({ candidates, inviteToken, log: () => undefined });
  }

  it('accepts a server whose /health answers 204, with the invite header', async () => {
    const s204 = await serve((_q, res) => void res.writeHead(204).end());
    const conn = connect([await deadBase(), s204.base]);
    await expect(conn.probe()).resolves.toBe(true);
    expect(conn.currentBase()).toBe(s204.base);
    expect(s204.seen[0]?.headers['x-brisel-invite']).toBe(TOKEN);
  });

  it('accepts a server whose /health answers after 1.2 s', async () => {
    const slow = await serve((_q, res) => void setTimeout(() => json(res, 200, { ok: true }), 1200));
    const conn = connect([await deadBase(), slow.base]);
    const started = performance.now();
    await expect(conn.probe()).resolves.toBe(true);
    expect(performance.now() - started).toBeGreaterThanOrEqual(1150);
    expect(conn.currentBase()).toBe(slow.base);
  });

  it('hands the caller the healthy server’s answer to the same request after a 503 from a server that then stops', async () => {
    let failing: LoopbackServer | undefined;
    failing = await serve((_q, res) => {
      res.writeHead(503, { 'Content-Type': 'application/json' });
      res.end('{"ok":false}', () => void failing?.stop());
    });
    const healthy = await serve(healthyEcho);
    const conn = connect([failing.base, healthy.base]);

    const res = await conn.request(`${failing.base}/chat/dm-ada-bob`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: '{"name":"ada","text":"hello"}',
    });

    expect(res.status).toBe(200);
    await expect(res.json()).resolves.toEqual({
      method: 'POST',
      url: '/chat/dm-ada-bob',
      body: '{"name":"ada","text":"hello"}',
      invite: TOKEN,
    });
    expect(failing.paths()).toEqual(['/chat/dm-ada-bob']);
    expect(healthy.paths()).toEqual(['/health', '/chat/dm-ada-bob']);
    expect(conn.currentBase()).toBe(healthy.base);
  });

  it('hands the caller a 500 as it is, and probes nobody', async () => {
    const broken = await serve((req, res) => (req.url === '/health' ? json(res, 200, {}) : json(res, 500, { ok: false, error: 'Boom.' })));
    const healthy = await serve(healthyEcho);
    const conn = connect([broken.base, healthy.base]);
    const res = await conn.request(`${broken.base}/friends/list/ada`);
    expect(res.status).toBe(500);
    await expect(res.json()).resolves.toEqual({ ok: false, error: 'Boom.' });
    expect(broken.paths()).toEqual(['/friends/list/ada']);
    expect(healthy.paths()).toEqual([]);
  });

  it('fails over when the current server is gone, and reports the error when no one is left', async () => {
    const healthy = await serve(healthyEcho);
    const gone = await deadBase();
    const conn = connect([gone, healthy.base]);
    const res = await conn.request(`${gone}/signal/dm-ada-bob/ada?after=0`);
    await expect(res.json()).resolves.toMatchObject({ method: 'GET', url: '/signal/dm-ada-bob/ada?after=0' });

    await healthy.stop();
    await expect(conn.request(`${healthy.base}/signal/dm-ada-bob/ada?after=0`)).rejects.toThrow();
  });

  it('sends neither header nor parameter with an empty token', async () => {
    const healthy = await serve(healthyEcho);
    const conn = connect([healthy.base], '');
    await conn.probe();
    const res = await conn.request(conn.withInvite(`${healthy.base}/games/list`));
    await expect(res.json()).resolves.toMatchObject({ url: '/games/list', invite: null });
    expect(healthy.seen.every((s) => s.headers['x-brisel-invite'] === undefined)).toBe(true);
  });

  it.each([
    ['answers 503 to everything', 'gateway'],
    ['is gone', 'gone'],
  ] as const)('moves a worker read whose server %s straight to the healthy one', async (_, failure) => {
    const gateway = await serve((_q, res) => json(res, 503, { ok: false }));
    const failing = failure === 'gateway' ? gateway.base : await deadBase();
    const healthy = await serve(healthyEcho);
    const conn = connect([failing, healthy.base]);
    const channel = new ReadChannel(new InProcessWorker(), conn, () => ({ 'X-Brisel-Invite': TOKEN }), (s) => GATEWAY_STATUSES.has(s));

    const res = await channel.request(`${failing}/signal/dm-ada-bob/ada?after=0`);

    await expect(res.json()).resolves.toEqual({ method: 'GET', url: '/signal/dm-ada-bob/ada?after=0', body: '', invite: TOKEN });
    // The failing server saw the worker's read and the probe, never the read a second time.
    expect(gateway.paths()).toEqual(failure === 'gateway' ? ['/signal/dm-ada-bob/ada?after=0', '/health'] : []);
    expect(healthy.paths()).toEqual(['/health', '/signal/dm-ada-bob/ada?after=0']);
    expect(conn.currentBase()).toBe(healthy.base);
  });
});
