import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeMailboxes } from '../controller/testDoubles';
import type { SignalMessage, StoredSignal } from '../types';
import { MailboxPoller } from './mailboxPoller';

const ROOM = 'dm-alice-bob';
const START = Date.UTC(2026, 0, 1, 12, 0, 0);
const START_S = START / 1000;

function ring(n: number): SignalMessage {
  return { t: 'ring', kind: 'voice', n };
}

describe('MailboxPoller', () => {
  let server: FakeMailboxes;
  let got: Array<[string, unknown]>;
  let poller: MailboxPoller;

  function startPolling(): void {
    poller = new MailboxPoller({ room: ROOM, me: 'alice', transport: server, onMessage: (from, m) => got.push([from, m.n]) });
    poller.start();
  }

  beforeEach(() => {
    vi.useFakeTimers({ now: START });
    server = new FakeMailboxes();
    got = [];
  });
  afterEach(() => {
    poller?.stop();
    vi.useRealTimers();
  });

  it('reads after its cursor, 400 ms after each read ended, and hands on each message once in order', async () => {
    server.store(ROOM, 'alice', 'bob', ring(1));
    server.store(ROOM, 'alice', 'bob', ring(2));
    startPolling();
    await vi.advanceTimersByTimeAsync(0);
    expect(got).toEqual([['bob', 1], ['bob', 2]]);
    server.store(ROOM, 'alice', 'bob', ring(3));
    await vi.advanceTimersByTimeAsync(399);
    expect(server.reads.map((r) => r.after)).toEqual([0]);
    await vi.advanceTimersByTimeAsync(1);
    expect(server.reads.map((r) => r.after)).toEqual([0, 2]);
    expect(got).toEqual([['bob', 1], ['bob', 2], ['bob', 3]]);
    await vi.advanceTimersByTimeAsync(400);
    expect(server.reads.map((r) => r.after)).toEqual([0, 2, 3]);
    expect(server.reads.every((r) => r.room === ROOM && r.me === 'alice')).toBe(true);
  });

  it('waits for a slow read before scheduling the next (never two in flight)', async () => {
    server.holdReads();
    startPolling();
    await vi.advanceTimersByTimeAsync(5000);
    expect(server.reads).toHaveLength(1);
    server.releaseReads();
    await vi.advanceTimersByTimeAsync(399);
    expect(server.reads).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(server.reads).toHaveLength(2);
  });

  it('skips its own messages and a message the server returns twice', async () => {
    const twice: StoredSignal = { id: 7, from: 'bob', payload: ring(7), created_at: START_S - 1 };
    server.nextAnswers(
      ROOM,
      'alice',
      { lastId: 8, messages: [twice, { id: 8, from: 'alice', payload: ring(8), created_at: START_S - 1 }] },
      { lastId: 8, messages: [twice] },
    );
    startPolling();
    await vi.advanceTimersByTimeAsync(400);
    expect(server.reads).toHaveLength(2);
    expect(got).toEqual([['bob', 7]]);
  });

  // On the first pass only: what piled up while the client was away is dropped when it is
  // older than 20 s or carries no time at all.
  it.each([
    { case: 'stored 30 s before start', createdAt: START_S - 30, firstPass: false },
    { case: 'stored 21 s before start', createdAt: START_S - 21, firstPass: false },
    { case: 'stored 20 s before start', createdAt: START_S - 20, firstPass: true },
    { case: 'stored 5 s before start', createdAt: START_S - 5, firstPass: true },
    { case: 'without created_at', createdAt: null, firstPass: false },
  ])('a ring $case is handed on in the first pass: $firstPass; in later passes always', async ({ createdAt, firstPass }) => {
    server.store(ROOM, 'alice', 'bob', ring(1), createdAt);
    startPolling();
    await vi.advanceTimersByTimeAsync(0);
    expect(got).toEqual(firstPass ? [['bob', 1]] : []);
    server.store(ROOM, 'alice', 'bob', ring(2), createdAt);
    await vi.advanceTimersByTimeAsync(400);
    expect(got).toEqual(firstPass ? [['bob', 1], ['bob', 2]] : [['bob', 2]]);
  });

  it('reads a mailbox that was reset from the start again, with the first-pass rule', async () => {
    server.store(ROOM, 'alice', 'bob', ring(1));
    server.store(ROOM, 'alice', 'bob', ring(2));
    server.store(ROOM, 'alice', 'bob', ring(3));
    startPolling();
    await vi.advanceTimersByTimeAsync(0);
    expect(got).toHaveLength(3);

    // A minute later (without a read in between) the server has restarted.
    vi.setSystemTime(START + 60_000);
    server.restart();
    server.store(ROOM, 'alice', 'bob', ring(10), START_S); // stored a minute ago: stale
    server.store(ROOM, 'alice', 'bob', ring(11)); // just now
    got = [];
    const before = server.reads.length;
    await vi.advanceTimersByTimeAsync(400);
    // This read sees last_id 2 below the cursor 3: it only resets.
    expect(server.reads.slice(before).map((r) => r.after)).toEqual([3]);
    expect(got).toEqual([]);
    await vi.advanceTimersByTimeAsync(400);
    expect(server.reads.slice(before).map((r) => r.after)).toEqual([3, 0]);
    expect(got).toEqual([['bob', 11]]);
    server.store(ROOM, 'alice', 'bob', ring(12));
    await vi.advanceTimersByTimeAsync(400);
    expect(server.reads.slice(before).map((r) => r.after)).toEqual([3, 0, 2]);
    expect(got).toEqual([['bob', 11], ['bob', 12]]);
  });

  it('keeps its cursor and its pace when reads fail', async () => {
    server.store(ROOM, 'alice', 'bob', ring(1));
    startPolling();
    await vi.advanceTimersByTimeAsync(0);
    server.failing = true;
    await vi.advanceTimersByTimeAsync(1200);
    server.failing = false;
    server.store(ROOM, 'alice', 'bob', ring(2));
    await vi.advanceTimersByTimeAsync(400);
    expect(server.reads.map((r) => r.after)).toEqual([0, 1, 1, 1, 1]);
    expect(got).toEqual([['bob', 1], ['bob', 2]]);
  });

  it('forgets the keys it has seen once it holds more than 500', async () => {
    const messages: StoredSignal[] = [];
    for (let id = 1; id <= 502; id++) messages.push({ id, from: 'bob', payload: ring(id), created_at: START_S });
    const first = messages[0] as StoredSignal;
    const last = messages[501] as StoredSignal;
    server.nextAnswers(ROOM, 'alice', { lastId: 502, messages }, { lastId: 502, messages: [first, last] });
    startPolling();
    await vi.advanceTimersByTimeAsync(400);
    expect(got).toHaveLength(503);
    // Keys 1..501 were dropped when the 502nd came; only 502 is still known.
    expect(got.at(-1)).toEqual(['bob', 1]);
  });

  it('stops: no scheduled read runs and a read in flight hands nothing on', async () => {
    startPolling();
    await vi.advanceTimersByTimeAsync(0);
    server.holdReads();
    await vi.advanceTimersByTimeAsync(400);
    expect(server.reads).toHaveLength(2);
    server.store(ROOM, 'alice', 'bob', ring(1));
    poller.stop();
    server.releaseReads();
    await vi.advanceTimersByTimeAsync(2000);
    expect(server.reads).toHaveLength(2);
    expect(got).toEqual([]);
  });

  it('a callback that throws does not stop the rest of the batch or the polling', async () => {
    server.store(ROOM, 'alice', 'bob', ring(1));
    server.store(ROOM, 'alice', 'bob', ring(2));
    const seen: unknown[] = [];
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    poller = new MailboxPoller({
      room: ROOM,
      me: 'alice',
      transport: server,
      onMessage: (_from, m) => {
        seen.push(m.n);
        if (m.n === 1) throw new Error('handler broke');
      },
    });
    poller.start();
    await vi.advanceTimersByTimeAsync(400);
    expect(seen).toEqual([1, 2]);
    expect(server.reads).toHaveLength(2);
    expect(error).toHaveBeenCalledTimes(1);
    error.mockRestore();
  });
});
