import { describe, expect, it } from 'vitest';
import { ReadChannel, type ReadReply, type ReadRequest, type WorkerLike } from './readChannel';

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

function channelWith(worker: WorkerLike | null) {
  const fallbackCalls: Array<{ address: string; method: string }> = [];
  const channel = new ReadChannel(
    worker,
    async (address, init) => {
      fallbackCalls.push({ address, method: init?.method ?? 'GET' });
      return new Response('{"from":"wrapper"}', { status: 200 });
    },
    () => ({ 'X-Brisel-Invite': 'tok' }),
    (status) => status === 502,
  );
  return { channel, fallbackCalls };
}

describe('reads through the worker', () => {
  it('answers plain reads from the worker with their status and body, headers included', async () => {
    const worker = new TableWorker(() => ({ status: 500, body: '{"error":"x"}' }));
    const { channel, fallbackCalls } = channelWith(worker);
    const response = await channel.request('http://s/friends/list/amy');
    expect(response.status).toBe(500);
    expect(await response.text()).toBe('{"error":"x"}');
    expect(worker.posted).toEqual([{ id: 1, address: 'http://s/friends/list/amy', headers: { 'X-Brisel-Invite': 'tok' } }]);
    expect(fallbackCalls).toEqual([]);
  });

  it('gives the body text of a read straight from the worker, or from the wrapper when it must', async () => {
    const { channel, fallbackCalls } = channelWith(new TableWorker((r) => (r.address.endsWith('gw') ? { status: 502, body: 'x' } : { status: 200, body: '{"a":1}' })));
    expect(await channel.text('http://s/chat/dm-a-b')).toBe('{"a":1}');
    expect(await channel.text('http://s/gw')).toBe('{"from":"wrapper"}');
    expect(fallbackCalls.map((c) => c.address)).toEqual(['http://s/gw']);
  });

  it.each([
    ['a failed request', { failed: true } as const],
    ['a gateway status', { status: 502, body: 'bad gateway' }],
    ['a status without a body', { status: 204, body: 'x' }],
  ])('hands %s to the request wrapper, which keeps its failover', async (_, reply) => {
    const { channel, fallbackCalls } = channelWith(new TableWorker(() => reply));
    expect(await (await channel.request('http://s/chat/dm-a-b')).text()).toBe('{"from":"wrapper"}');
    expect(fallbackCalls).toEqual([{ address: 'http://s/chat/dm-a-b', method: 'GET' }]);
  });

  it('sends writes, and everything when there is no worker, through the wrapper', async () => {
    const worker = new TableWorker(() => ({ status: 200, body: '{}' }));
    const { channel, fallbackCalls } = channelWith(worker);
    await channel.request('http://s/chat/dm-a-b', { method: 'POST', body: '{}' });
    expect(worker.posted).toEqual([]);
    const none = channelWith(null);
    await none.channel.request('http://s/friends/list/amy');
    expect([...fallbackCalls, ...none.fallbackCalls].map((c) => c.method)).toEqual(['POST', 'GET']);
  });

  it('stops using a worker that fails where the wrapper gets through', async () => {
    const worker = new TableWorker(() => ({ failed: true }));
    const { channel, fallbackCalls } = channelWith(worker);
    await channel.request('http://s/chat/dm-a-b');
    await channel.request('http://s/chat/dm-a-c');
    expect(worker.posted).toHaveLength(1);
    expect(fallbackCalls).toHaveLength(2);
  });

  it('settles reads in flight and later ones through the wrapper once the worker breaks', async () => {
    const worker = new TableWorker(() => 'hang');
    const { channel, fallbackCalls } = channelWith(worker);
    const waiting = channel.request('http://s/chat/dm-a-b');
    worker.fail();
    expect(await (await waiting).text()).toBe('{"from":"wrapper"}');
    await channel.request('http://s/chat/dm-a-c');
    expect(worker.posted).toHaveLength(1);
    expect(fallbackCalls.map((c) => c.address)).toEqual(['http://s/chat/dm-a-b', 'http://s/chat/dm-a-c']);
  });
});
