import { describe, expect, it } from 'vitest';
import { ServerConnection, type FetchLike } from '../../server/connection';
import { ReadChannel, type ReadReply, type ReadRequest, type WorkerLike } from './readChannel';

const A = 'http://a.test:8766';
const B = 'https://b.test';

/** Stands in for the page's worker: answers each posted read from a table, or breaks. */
class TableWorker implements WorkerLike {
  readonly posted: ReadRequest[] = [];
  private onMessage: ((event: MessageEvent<ReadReply>) => void) | undefined;
  private onError: (() => void) | undefined;
  constructor(private readonly answer: (request: ReadRequest) => Omit<ReadReply, 'id'> | 'hang') {}
  addEventListener(type: 'message' | 'error', listener: never): void {
    if (type === 'message') this.onMessage = listener;
    else this.onError = listener;
  }
  postMessage(request: ReadRequest): void {
    this.posted.push(request);
    const reply = this.answer(request);
    if (reply !== 'hang') queueMicrotask(() => this.onMessage?.({ data: { id: request.id, ...reply } as ReadReply } as MessageEvent<ReadReply>));
  }
  fail(): void {
    this.onError?.();
  }
}

/**
 * A channel over the real request wrapper whose page fetch answers from a table: a status (the
 * body names the address), or 'down' for a network error. Addresses not in the table answer 200.
 */
function channelWith(worker: WorkerLike | null, table: Record<string, number | 'down'> = {}) {
  const pageSent: Array<{ address: string; method: string }> = [];
  const fetch: FetchLike = async (address, init) => {
    pageSent.push({ address, method: init?.method ?? 'GET' });
    const rule = table[address] ?? 200;
    if (rule === 'down') throw new TypeError(`page fetch failed: ${address}`);
    return new Response(`page ${address} ${rule}`, { status: rule });
  };
  const server = new ServerConnection({ candidates: [A, B], inviteToken: 'tok', fetch, log: () => undefined });
  const channel = new ReadChannel(worker, server, () => ({ 'X-Brisel-Invite': 'tok' }), (status) => status === 502);
  return { channel, server, pageSent, pageAddresses: () => pageSent.map((s) => s.address) };
}

describe('reads through the worker', () => {
  it('answers plain reads from the worker with their status and body, headers included', async () => {
    const worker = new TableWorker(() => ({ status: 500, body: '{"error":"x"}' }));
    const { channel, pageSent } = channelWith(worker);
    const response = await channel.request(`${A}/friends/list/amy`);
    expect(response.status).toBe(500);
    expect(await response.text()).toBe('{"error":"x"}');
    expect(worker.posted).toEqual([{ id: 1, address: `${A}/friends/list/amy`, headers: { 'X-Brisel-Invite': 'tok' } }]);
    expect(pageSent).toEqual([]);
  });

  it('gives the body text of a read straight from the worker', async () => {
    const { channel, pageSent } = channelWith(new TableWorker(() => ({ status: 200, body: '{"a":1}' })));
    expect(await channel.text(`${A}/chat/dm-a-b`)).toBe('{"a":1}');
    expect(pageSent).toEqual([]);
  });

  it('lets the wrapper answer a status that cannot carry a body', async () => {
    const { channel, pageAddresses } = channelWith(new TableWorker(() => ({ status: 204, body: 'x' })));
    expect(await (await channel.request(`${A}/chat/dm-a-b`)).text()).toBe(`page ${A}/chat/dm-a-b 200`);
    expect(pageAddresses()).toEqual([`${A}/chat/dm-a-b`]);
  });

  it('sends writes, and everything when there is no worker, through the wrapper', async () => {
    const worker = new TableWorker(() => ({ status: 200, body: '{}' }));
    const { channel, pageSent } = channelWith(worker);
    await channel.request(`${A}/chat/dm-a-b`, { method: 'POST', body: '{}' });
    expect(worker.posted).toEqual([]);
    const none = channelWith(null);
    await none.channel.request(`${A}/friends/list/amy`);
    expect([...pageSent, ...none.pageSent]).toEqual([
      { address: `${A}/chat/dm-a-b`, method: 'POST' },
      { address: `${A}/friends/list/amy`, method: 'GET' },
    ]);
  });

  it('settles reads in flight and later ones through the wrapper once the worker breaks', async () => {
    const worker = new TableWorker(() => 'hang');
    const { channel, pageAddresses } = channelWith(worker);
    const waiting = channel.request(`${A}/chat/dm-a-b`);
    worker.fail();
    expect(await (await waiting).text()).toBe(`page ${A}/chat/dm-a-b 200`);
    await channel.request(`${A}/chat/dm-a-c`);
    expect(worker.posted).toHaveLength(1);
    expect(pageAddresses()).toEqual([`${A}/chat/dm-a-b`, `${A}/chat/dm-a-c`]);
  });
});

describe('failover of a read the worker could not settle', () => {
  const failed = { failed: true, error: 'worker fetch failed' } as const;
  const gateway = { status: 502, body: 'bad gateway' };

  // The page never sends the read to the base the worker failed on: the probe comes first.
  it.each([
    ['a failed request', failed],
    ['a gateway status', gateway],
  ])('moves %s to the healthy base without asking the failing one again', async (_, reply) => {
    const worker = new TableWorker((r) => (r.address.startsWith(A) ? reply : { status: 200, body: 'from B' }));
    const { channel, server, pageAddresses } = channelWith(worker, { [`${A}/health`]: 'down', [`${B}/health`]: 200 });
    const response = await channel.request(`${A}/chat/dm-a-b?after=0`);
    expect(response.status).toBe(200);
    expect(await response.text()).toBe(`page ${B}/chat/dm-a-b?after=0 200`);
    expect(pageAddresses()).toEqual([`${A}/health`, `${B}/health`, `${B}/chat/dm-a-b?after=0`]);
    expect(server.currentBase()).toBe(B);
    // The worker itself was fine: the next read goes to it again.
    expect(await channel.text(`${B}/chat/dm-a-b?after=0`)).toBe('from B');
    expect(worker.posted.map((p) => p.address)).toEqual([`${A}/chat/dm-a-b?after=0`, `${B}/chat/dm-a-b?after=0`]);
  });

  it('gives the body text from the new base', async () => {
    const { channel } = channelWith(new TableWorker(() => gateway), { [`${A}/health`]: 'down', [`${B}/health`]: 200 });
    expect(await channel.text(`${A}/games/list`)).toBe(`page ${B}/games/list 200`);
  });

  it('reports the worker’s error when no base answers, and keeps the worker', async () => {
    const worker = new TableWorker(() => failed);
    const { channel, server, pageAddresses } = channelWith(worker, { [`${A}/health`]: 'down', [`${B}/health`]: 'down' });
    await expect(channel.request(`${A}/chat/dm-a-b`)).rejects.toThrow('worker fetch failed');
    expect(pageAddresses()).toEqual([`${A}/health`, `${B}/health`]);
    expect(server.currentBase()).toBe(A);
    await expect(channel.text(`${A}/chat/dm-a-c`)).rejects.toThrow('worker fetch failed');
    expect(worker.posted).toHaveLength(2);
  });

  it('answers the worker’s gateway response when the probe finds no other base', async () => {
    const { channel, pageAddresses } = channelWith(new TableWorker(() => gateway), { [`${B}/health`]: 'down' });
    const response = await channel.request(`${A}/friends/list/amy`);
    expect(response.status).toBe(502);
    expect(await response.text()).toBe('bad gateway');
    expect(pageAddresses()).toEqual([`${A}/health`]);
  });

  it('reports the error but stops using a worker that fails where the page reaches the same base', async () => {
    const worker = new TableWorker(() => failed);
    const { channel, pageAddresses } = channelWith(worker);
    await expect(channel.request(`${A}/chat/dm-a-b`)).rejects.toThrow('worker fetch failed');
    expect(pageAddresses()).toEqual([`${A}/health`]);
    expect(await (await channel.request(`${A}/chat/dm-a-c`)).text()).toBe(`page ${A}/chat/dm-a-c 200`);
    expect(worker.posted).toHaveLength(1);
    expect(pageAddresses()).toEqual([`${A}/health`, `${A}/chat/dm-a-c`]);
  });

  it('reports the failure of the attempt on the new base unchanged and tries no third time', async () => {
    const { channel, pageAddresses } = channelWith(new TableWorker(() => failed), {
      [`${A}/health`]: 'down',
      [`${B}/health`]: 200,
      [`${B}/chat/dm-a-b`]: 'down',
    });
    await expect(channel.request(`${A}/chat/dm-a-b`)).rejects.toThrow(`page fetch failed: ${B}/chat/dm-a-b`);
    expect(pageAddresses()).toEqual([`${A}/health`, `${B}/health`, `${B}/chat/dm-a-b`]);
  });
});

describe('answers that never pass the wrapper', () => {
  it('are heard with the headers that went with them, from the worker and from the failover', async () => {
    const heard: Array<[number, string]> = [];
    const pageFetch: FetchLike = async () => new Response('{"ok":false}', { status: 401 });
    const server = new ServerConnection({ candidates: [A, B], inviteToken: 'tok', fetch: pageFetch, log: () => undefined });
    // The worker's read of A meets a gateway; the probe finds A down and B answers the read 401.
    const worker = new TableWorker((request) => (request.address.endsWith('/gone') ? { status: 502, body: '' } : { status: 401, body: '{"ok":false}' }));
    const healthy: FetchLike = async (address) => {
      if (address === `${A}/health`) throw new TypeError('down');
      return new Response('{"ok":false}', { status: address === `${B}/health` ? 200 : 401 });
    };
    const failing = new ServerConnection({ candidates: [A, B], inviteToken: 'tok', fetch: healthy, log: () => undefined });
    const observe = (status: number, headers: Record<string, string>) => heard.push([status, headers['x-brisel-session'] ?? '']);
    const headers = () => ({ 'x-brisel-session': 's1' });
    const direct = new ReadChannel(worker, server, headers, (status) => status === 502, observe);
    expect((await direct.request(`${A}/friends/list/amy`)).status).toBe(401);
    const moved = new ReadChannel(worker, failing, headers, (status) => status === 502, observe);
    expect((await moved.request(`${A}/gone`)).status).toBe(401);
    expect(heard).toEqual([
      [401, 's1'],
      [401, 's1'],
    ]);
  });
});
