import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ControlEvent } from './controlEvents';
import { FakeControlNet } from './controlFakes';
import { ControlSender, POST_WAIT_MS } from './controlSender';

const ROOM = 'dm-ann-bob';

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});
afterEach(() => {
  vi.useRealTimers();
});

function kit() {
  const net = new FakeControlNet(() => Date.now());
  const warnings: string[] = [];
  const sender = new ControlSender({ net, me: 'bob', warn: (text) => warnings.push(text), now: () => Date.now() });
  sender.start(ROOM, 'ann');
  sender.arm();
  return { net, sender, warnings };
}

const key = (code: string, state: 'down' | 'up'): ControlEvent => ({ kind: 'key', code, key: code.slice(-1).toLowerCase(), state, ctrl: false, alt: false, shift: false, meta: false });

describe('send lane over the fallback (fast lane not open)', () => {
  it('ten moves within 4 ms leave as one move', async () => {
    const { net, sender } = kit();
    for (let i = 0; i < 10; i++) {
      sender.move(i / 10, 0.5);
      await vi.advanceTimersByTimeAsync(0.3);
    }
    await vi.advanceTimersByTimeAsync(10);
    expect(net.posts.map((p) => p.events)).toEqual([[{ kind: 'move', x: 0, y: 0.5 }]]);
  });

  it('a run of queued moves collapses to the last one, and a press after it goes in the same batch', async () => {
    const { net, sender } = kit();
    sender.move(0.1, 0.1);
    await vi.advanceTimersByTimeAsync(0);
    sender.send({ kind: 'move', x: 0.2, y: 0.2 }, false);
    sender.send({ kind: 'move', x: 0.3, y: 0.3 }, false);
    sender.send({ kind: 'down', x: 0.3, y: 0.3, button: 0 }, true);
    expect(net.posts).toEqual([
      { room: ROOM, target: 'ann', me: 'bob', events: [{ kind: 'move', x: 0.3, y: 0.3 }, { kind: 'down', x: 0.3, y: 0.3, button: 0 }] },
    ]);
    await vi.advanceTimersByTimeAsync(20);
    expect(net.posts).toHaveLength(1);
  });

  it('urgent events flush at once, ordinary ones after 4 ms', async () => {
    const { net, sender } = kit();
    sender.send({ kind: 'wheel', dx: 0, dy: 120 }, true);
    expect(net.posts.map((p) => p.events)).toEqual([[{ kind: 'wheel', dx: 0, dy: 120 }]]);
    sender.send({ kind: 'move', x: 1, y: 1 }, false);
    await vi.advanceTimersByTimeAsync(3);
    expect(net.posts).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(net.posts.map((p) => p.events)).toEqual([[{ kind: 'wheel', dx: 0, dy: 120 }], [{ kind: 'move', x: 1, y: 1 }]]);
  });

  it('batches hold at most 64 events; the rest go with the next flush', async () => {
    const { net, sender } = kit();
    for (let i = 0; i < 100; i++) sender.send(key('KeyA', i % 2 === 0 ? 'down' : 'up'), false);
    await vi.advanceTimersByTimeAsync(4);
    expect(net.posts.map((p) => p.events.length)).toEqual([64]);
    await vi.advanceTimersByTimeAsync(4);
    expect(net.posts.map((p) => p.events.length)).toEqual([64, 36]);
  });

  it('nothing is sent unless armed; disarming drops the queue and the timer', async () => {
    const { net, sender } = kit();
    sender.disarm();
    sender.send(key('KeyA', 'down'), true);
    sender.arm();
    sender.send({ kind: 'move', x: 0.5, y: 0.5 }, false);
    sender.disarm();
    await vi.advanceTimersByTimeAsync(20);
    expect(net.posts).toEqual([]);
  });

  it('a failed post warns once per period of capturing', async () => {
    const { net, sender, warnings } = kit();
    net.postOk = false;
    sender.send(key('KeyA', 'down'), true);
    sender.send(key('KeyA', 'up'), true);
    await vi.advanceTimersByTimeAsync(0);
    expect(warnings).toEqual(['Remote control input is not reaching the shared computer.']);
    sender.stop();
    sender.start(ROOM, 'ann');
    sender.arm();
    sender.send(key('KeyB', 'down'), true);
    await vi.advanceTimersByTimeAsync(0);
    expect(warnings).toHaveLength(2);
  });
});

describe('one post at a time, so the server relays in the order the events happened', () => {
  it('a key release waits for the answer to its press; what queued meanwhile goes together when it comes', async () => {
    const { net, sender } = kit();
    net.holdPosts = true;
    sender.send(key('KeyZ', 'down'), true);
    sender.send(key('KeyZ', 'up'), true);
    sender.move(0.5, 0.5);
    await vi.advanceTimersByTimeAsync(50);
    expect(net.posts.map((p) => p.events)).toEqual([[key('KeyZ', 'down')]]);
    net.answerHeldPost();
    await vi.advanceTimersByTimeAsync(0);
    expect(net.posts.map((p) => p.events)).toEqual([[key('KeyZ', 'down')], [key('KeyZ', 'up'), { kind: 'move', x: 0.5, y: 0.5 }]]);
  });

  it('a failed post releases the queue at once as well', async () => {
    const { net, sender, warnings } = kit();
    net.holdPosts = true;
    sender.send(key('KeyZ', 'down'), true);
    sender.send(key('KeyZ', 'up'), true);
    net.answerHeldPost(false);
    await vi.advanceTimersByTimeAsync(0);
    expect(net.posts).toHaveLength(2);
    expect(warnings).toEqual(['Remote control input is not reaching the shared computer.']);
  });

  it(`a post with no answer holds the next batch back ${POST_WAIT_MS} ms at most; its late answer changes nothing`, async () => {
    const { net, sender } = kit();
    net.holdPosts = true;
    sender.send(key('KeyZ', 'down'), true);
    sender.send(key('KeyZ', 'up'), true);
    await vi.advanceTimersByTimeAsync(POST_WAIT_MS - 1);
    expect(net.posts).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(net.posts).toHaveLength(2);
    sender.send(key('KeyX', 'down'), true);
    net.answerHeldPost();
    await vi.advanceTimersByTimeAsync(0);
    // The first post's late answer does not stand for the second one.
    expect(net.posts).toHaveLength(2);
    net.answerHeldPost();
    await vi.advanceTimersByTimeAsync(0);
    expect(net.posts.map((p) => p.events)).toEqual([[key('KeyZ', 'down')], [key('KeyZ', 'up')], [key('KeyX', 'down')]]);
  });

  it('a fast lane that opens while a post is on its way does not overtake it', async () => {
    const { net, sender } = kit();
    net.holdPosts = true;
    sender.send(key('KeyZ', 'down'), true);
    net.lastSocket!.open();
    sender.send(key('KeyZ', 'up'), true);
    expect(net.lastSocket!.sent).toEqual([]);
    net.answerHeldPost();
    await vi.advanceTimersByTimeAsync(0);
    expect(net.lastSocket!.sent).toEqual([{ events: [key('KeyZ', 'up')] }]);
    // Then one frame per event again, at once.
    sender.send(key('KeyX', 'down'), true);
    expect(net.lastSocket!.sent).toHaveLength(2);
    expect(net.posts).toHaveLength(1);
  });

  it('stopping forgets the post on its way: a new capture sends at once', async () => {
    const { net, sender } = kit();
    net.holdPosts = true;
    sender.send(key('KeyZ', 'down'), true);
    sender.stop();
    sender.start(ROOM, 'ann');
    sender.arm();
    sender.send(key('KeyX', 'down'), true);
    expect(net.posts).toHaveLength(2);
  });
});

describe('send lane over the fast lane', () => {
  it('opens the socket on the presenter mailbox; events go one per frame with no delay', async () => {
    const { net, sender } = kit();
    const socket = net.lastSocket!;
    expect([socket.room, socket.target, socket.me]).toEqual([ROOM, 'ann', 'bob']);
    socket.open();
    sender.move(0.25, 0.75);
    sender.send({ kind: 'down', x: 0.25, y: 0.75, button: 2 }, true);
    expect(socket.sent).toEqual([{ events: [{ kind: 'move', x: 0.25, y: 0.75 }] }, { events: [{ kind: 'down', x: 0.25, y: 0.75, button: 2 }] }]);
    expect(net.posts).toEqual([]);
  });

  it('closes reopen after 500, 750, 1000 … ms capped at 1800; the warning comes once, at the third close', async () => {
    const { net, warnings } = kit();
    const gaps: number[] = [];
    for (let close = 1; close <= 8; close++) {
      const socket = net.lastSocket!;
      const closedAt = Date.now();
      socket.drop();
      expect(warnings).toEqual(close >= 3 ? ['Fast remote-control lane is reconnecting; using fallback until it returns.'] : []);
      await vi.advanceTimersByTimeAsync(2000);
      gaps.push(net.lastSocket!.openedAt - closedAt);
    }
    expect(gaps).toEqual([500, 750, 1000, 1250, 1500, 1750, 1800, 1800]);
  });

  it('an opening resets the count of consecutive closes', async () => {
    const { net } = kit();
    net.lastSocket!.drop();
    await vi.advanceTimersByTimeAsync(500);
    net.lastSocket!.drop();
    await vi.advanceTimersByTimeAsync(750);
    net.lastSocket!.open();
    const closedAt = Date.now();
    net.lastSocket!.drop();
    await vi.advanceTimersByTimeAsync(2000);
    expect(net.lastSocket!.openedAt - closedAt).toBe(500);
  });

  it('stopping closes the socket and never reopens it', async () => {
    const { net, sender } = kit();
    const socket = net.lastSocket!;
    sender.stop();
    expect(socket.closedByClient).toBe(true);
    socket.drop();
    await vi.advanceTimersByTimeAsync(5000);
    expect(net.sockets).toHaveLength(1);
  });
});
