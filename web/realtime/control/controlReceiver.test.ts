import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeHost } from '../screen/screenFakes';
import { ScreenShare } from '../screen/screenShare';
import type { ControlDirection, ControlPhase, ScreenState, ToastRequest } from '../types';
import { IDLE_SCREEN } from '../types';
import { FakeControlNet } from './controlFakes';
import { ControlReceiver } from './controlReceiver';
import { RemoteControl } from './remoteControl';

const ROOM = 'dm-ann-bob';
const D: ControlDirection = 'viewer-controls-presenter';

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});
afterEach(() => {
  vi.useRealTimers();
});

function receiverKit() {
  const net = new FakeControlNet(() => Date.now());
  const warnings: string[] = [];
  const receiver = new ControlReceiver({ net, me: 'ann', warn: (text) => warnings.push(text) });
  return { net, receiver, warnings };
}

const keyDown = { kind: 'key', code: 'KeyA', key: 'a', state: 'down', ctrl: false, alt: false, shift: false, meta: false };

describe('receive lanes', () => {
  it('polls every 12 ms from cursor 0 while the fast lane is down, and raises the cursor to last_id', async () => {
    const { net, receiver } = receiverKit();
    net.readAnswers = [{ lastId: 7, events: [{ kind: 'move', x: 0.5, y: 0.5, id: 7, from: 'bob' }] }];
    receiver.start(ROOM);
    await vi.advanceTimersByTimeAsync(0);
    expect(net.reads).toEqual([{ room: ROOM, target: 'ann', after: 0 }]);
    expect(net.injected).toEqual([[{ kind: 'move', x: 0.5, y: 0.5, id: 7, from: 'bob' }]]);
    await vi.advanceTimersByTimeAsync(11);
    expect(net.reads).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(net.reads.map((r) => r.after)).toEqual([0, 7]);
  });

  it('while the fast lane is open, polling only re-checks every 250 ms', async () => {
    const { net, receiver } = receiverKit();
    receiver.start(ROOM);
    net.lastSocket!.open();
    await vi.advanceTimersByTimeAsync(12);
    const reads = net.reads.length;
    await vi.advanceTimersByTimeAsync(1000);
    expect(net.reads.length).toBe(reads);
    net.lastSocket!.drop();
    await vi.advanceTimersByTimeAsync(250);
    expect(net.reads.length).toBeGreaterThan(reads);
  });

  it('own events are never injected, by socket or by poll; the cursor still moves past them', async () => {
    const { net, receiver } = receiverKit();
    net.readAnswers = [{ lastId: 3, events: [{ kind: 'move', x: 0, y: 0, id: 3, from: 'ann' }] }];
    receiver.start(ROOM);
    await vi.advanceTimersByTimeAsync(0);
    expect(receiver.cursor).toBe(3);
    net.lastSocket!.open();
    net.lastSocket!.frame({ events: [{ ...keyDown, id: 4, from: 'ann' }, { ...keyDown, code: 'KeyB', key: 'b', id: 5, from: 'bob' }] });
    expect(net.injected).toEqual([[{ ...keyDown, code: 'KeyB', key: 'b', id: 5, from: 'bob' }]]);
    expect(receiver.cursor).toBe(5);
  });

  it('bad frames and bad events are dropped one by one; good ones still go through', async () => {
    const { net, receiver } = receiverKit();
    receiver.start(ROOM);
    net.lastSocket!.open();
    net.lastSocket!.frame('{not json');
    net.lastSocket!.frame({ nothing: true });
    net.lastSocket!.frame({
      events: [
        { kind: 'down', x: 0.1, y: 0.1, button: 1.5, id: 1, from: 'bob' },
        { kind: 'move', x: '0.5', y: 0.5, id: 2, from: 'bob' },
        { x: 0.5, id: 3, from: 'bob' },
        'move',
        { kind: 'up', x: 0.1, y: 0.1, button: 0, id: 4, from: 'bob' },
      ],
    });
    expect(net.injected).toEqual([[{ kind: 'up', x: 0.1, y: 0.1, button: 0, id: 4, from: 'bob' }]]);
  });

  it('batches from the socket are handed on without waiting; long ones in pieces of 96', async () => {
    const { net, receiver } = receiverKit();
    receiver.start(ROOM);
    net.lastSocket!.open();
    const burst = Array.from({ length: 200 }, (_, i) => ({ kind: 'wheel', dx: 0, dy: 1, id: i + 1, from: 'bob' }));
    net.lastSocket!.frame({ events: burst });
    net.lastSocket!.frame({ events: [{ ...keyDown, id: 201, from: 'bob' }] });
    expect(net.injected.map((batch) => batch.length)).toEqual([96, 96, 8, 1]);
  });

  it('a failed injection shows its text once (or the default text) and later batches go on', async () => {
    const { net, receiver, warnings } = receiverKit();
    receiver.start(ROOM);
    net.lastSocket!.open();
    net.injectFailure = new Error('XTest rejected remote input.');
    net.lastSocket!.frame({ events: [{ ...keyDown, id: 1, from: 'bob' }] });
    net.lastSocket!.frame({ events: [{ ...keyDown, id: 2, from: 'bob' }] });
    await vi.advanceTimersByTimeAsync(0);
    expect(warnings).toEqual(['XTest rejected remote input.']);
    expect(net.injected).toHaveLength(2);
    receiver.stop();
    net.injectFailure = new Error('');
    receiver.start(ROOM);
    net.lastSocket!.open();
    net.lastSocket!.frame({ events: [{ ...keyDown, id: 3, from: 'bob' }] });
    await vi.advanceTimersByTimeAsync(0);
    expect(warnings).toEqual(['XTest rejected remote input.', 'Remote control input was rejected.']);
  });

  it('the receive socket warns once at the third close and reopens after 500, 750, 1000 ms', async () => {
    const { net, receiver, warnings } = receiverKit();
    receiver.start(ROOM);
    const gaps: number[] = [];
    for (let close = 1; close <= 3; close++) {
      const closedAt = Date.now();
      net.lastSocket!.drop();
      await vi.advanceTimersByTimeAsync(1100);
      gaps.push(net.lastSocket!.openedAt - closedAt);
    }
    expect(gaps).toEqual([500, 750, 1000]);
    expect(warnings).toEqual(['Fast remote-control receive lane is reconnecting; using fallback until it returns.']);
  });

  it('a restart polls from cursor 0 again and opens a new socket', async () => {
    const { net, receiver } = receiverKit();
    net.readAnswers = [{ lastId: 9, events: [] }];
    receiver.start(ROOM);
    await vi.advanceTimersByTimeAsync(0);
    expect(receiver.cursor).toBe(9);
    receiver.stop();
    receiver.start('dm-ann-carol');
    await vi.advanceTimersByTimeAsync(0);
    expect(net.reads.map((r) => [r.room, r.after])).toEqual([
      [ROOM, 0],
      ['dm-ann-carol', 0],
    ]);
    expect(net.sockets.map((s) => [s.room, s.closedByClient])).toEqual([
      [ROOM, true],
      ['dm-ann-carol', false],
    ]);
  });
});

describe('each relayed event is injected once', () => {
  const press = { ...keyDown, code: 'KeyZ', key: 'z', id: 5, from: 'bob' };
  const release = { ...press, state: 'up', id: 6 };
  const ids = (net: FakeControlNet) => net.injected.flat().map((event) => event.id);

  // A poll sent while the socket was still opening comes back after the socket's frames.
  it.each([
    { arrival: 'the poll brings both events the socket brought', polled: [press, release] },
    { arrival: 'the poll brings the first of them', polled: [press] },
    { arrival: 'the poll brings one seen and one not yet seen', polled: [press, release], frames: [[press]] },
  ])('$arrival', async ({ polled, frames = [[press], [release]] }) => {
    const { net, receiver } = receiverKit();
    net.holdReads = true;
    receiver.start(ROOM);
    expect(net.reads).toEqual([{ room: ROOM, target: 'ann', after: 0 }]);
    net.lastSocket!.open();
    for (const events of frames) net.lastSocket!.frame({ events });
    net.answerHeldRead({ lastId: polled[polled.length - 1]!.id, events: polled });
    await vi.advanceTimersByTimeAsync(0);
    // Whichever lane brought them first: the press once, then the release once.
    expect(ids(net)).toEqual([5, 6]);
  });

  it('frames that come out of id order are all injected, and a repeat of any of them is not', async () => {
    const { net, receiver } = receiverKit();
    receiver.start(ROOM);
    net.lastSocket!.open();
    net.lastSocket!.frame({ events: [{ ...release, id: 7 }] });
    net.lastSocket!.frame({ events: [press, release] });
    net.lastSocket!.frame({ events: [release, { ...release, id: 7 }, { ...press, id: 8 }] });
    expect(ids(net)).toEqual([7, 5, 6, 8]);
    expect(receiver.cursor).toBe(8);
  });

  it('when the socket opens, one read catches up with what was posted before the server listened on it', async () => {
    const { net, receiver } = receiverKit();
    receiver.start(ROOM);
    await vi.advanceTimersByTimeAsync(0);
    net.lastSocket!.open();
    net.readAnswers = [{ lastId: 6, events: [press, release] }];
    await vi.advanceTimersByTimeAsync(12);
    expect(net.reads.map((read) => read.after)).toEqual([0, 0]);
    expect(ids(net)).toEqual([5, 6]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(net.reads).toHaveLength(2);
    // The socket brings nothing twice either.
    net.lastSocket!.frame({ events: [release, { ...release, id: 7 }] });
    expect(ids(net)).toEqual([5, 6, 7]);
  });

  it('after a server restart (last_id below the cursor) the ids beginning at 1 again are injected', async () => {
    const { net, receiver } = receiverKit();
    receiver.start(ROOM);
    net.lastSocket!.open();
    net.lastSocket!.frame({ events: [{ ...press, id: 1 }, { ...release, id: 2 }, { ...press, id: 9 }] });
    net.lastSocket!.drop();
    net.readAnswers = [
      { lastId: 2, events: [] },
      { lastId: 2, events: [{ ...release, id: 1 }, { ...press, id: 2 }] },
    ];
    await vi.advanceTimersByTimeAsync(30);
    expect(net.reads.map((read) => read.after)).toEqual([0, 9, 0]);
    expect(ids(net)).toEqual([1, 2, 9, 1, 2]);
    expect(receiver.cursor).toBe(2);
  });

  it('a read sent before frames raised the cursor is not taken for a restart', async () => {
    const { net, receiver } = receiverKit();
    net.holdReads = true;
    receiver.start(ROOM);
    net.lastSocket!.open();
    net.lastSocket!.frame({ events: [press, release] });
    net.answerHeldRead({ lastId: 5, events: [press] });
    await vi.advanceTimersByTimeAsync(0);
    expect(receiver.cursor).toBe(6);
    expect(ids(net)).toEqual([5, 6]);
  });
});

/** A screen share reduced to its state, so every way of ending can be driven directly. */
function stateShare(state: Partial<ScreenState>) {
  const listeners = new Set<() => void>();
  const share = {
    state: { ...IDLE_SCREEN, room: ROOM, peer: 'bob', presentingPhase: 'active', nativeScreen: true, controlPhase: 'active', controlDirection: D, ...state } as ScreenState,
    setControl(phase: ControlPhase, direction?: ControlDirection) {
      const { controlDirection: _old, ...rest } = share.state;
      share.change(direction ? { ...rest, controlPhase: phase, controlDirection: direction } : { ...rest, controlPhase: phase });
    },
    change(next: ScreenState) {
      share.state = next;
      for (const listener of listeners) listener();
    },
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  return share;
}

describe('nothing sticks on the sharing computer', () => {
  const held = [
    { kind: 'down', x: 0.25, y: 0.5, button: 2, id: 1, from: 'bob' },
    { ...keyDown, code: 'ShiftLeft', key: 'Shift', id: 2, from: 'bob' },
    { ...keyDown, id: 3, from: 'bob' },
    { ...keyDown, state: 'up', id: 4, from: 'bob' },
    { ...keyDown, code: 'KeyQ', key: 'q', id: 5, from: 'bob' },
    { ...keyDown, code: 'KeyQ', key: 'q', id: 6, from: 'bob' },
  ];
  const releases = [
    { kind: 'key', code: 'ShiftLeft', key: 'Shift', state: 'up', ctrl: false, alt: false, shift: false, meta: false },
    { kind: 'key', code: 'KeyQ', key: 'q', state: 'up', ctrl: false, alt: false, shift: false, meta: false },
    { kind: 'up', x: 0.25, y: 0.5, button: 2 },
  ];
  type Share = ReturnType<typeof stateShare>;
  const ways: Array<{ way: string; end: (control: RemoteControl, share: Share) => void }> = [
    { way: 'the local user ends control', end: (control) => control.agreement.end() },
    { way: 'the friend ends control', end: (control) => control.agreement.handle(ROOM, 'bob', { t: 'remote-control-end', direction: D }) },
    { way: 'the friend rejects (ends) control', end: (control) => control.agreement.handle(ROOM, 'bob', { t: 'remote-control-reject', direction: D }) },
    { way: 'the share ends', end: (_control, share) => share.change({ ...share.state, presentingPhase: 'idle', controlPhase: 'idle' }) },
    { way: 'the screen room changes', end: (_control, share) => share.change({ ...share.state, room: 'dm-ann-carol', peer: 'carol' }) },
    { way: 'the page unloads', end: (control) => control.dispose() },
  ];
  it.each(ways)('$way: the held keys and buttons are released', async ({ end }) => {
    const net = new FakeControlNet(() => Date.now());
    const share = stateShare({});
    const control = new RemoteControl({ share, send: () => undefined, me: 'ann', net, toast: () => undefined });
    expect(control.injects).toBe(true);
    net.lastSocket!.open();
    net.lastSocket!.frame({ events: held });
    end(control, share);
    expect(net.injected).toEqual([held, releases]);
    // Released once: a later stop has nothing left to release.
    control.dispose();
    expect(net.injected).toHaveLength(2);
  });

  it('the real screen share: ending it while control is active sends the control end first and releases the held key', async () => {
    const host = fakeHost('ann', { room: ROOM, peer: 'bob' }, { nativeMediaHost: true, webrtc: false });
    const share = new ScreenShare(host.host, { frameSource: { snapshot: async () => null, dispose: () => undefined } });
    const net = new FakeControlNet(() => Date.now());
    const toasts: ToastRequest[] = [];
    const control = new RemoteControl({ share, send: host.host.send, me: 'ann', net, toast: (t) => toasts.push(t) });
    await share.startShare('720p', false);
    share.handle(ROOM, 'bob', { t: 'accept', kind: 'screen' });
    await vi.advanceTimersByTimeAsync(0);
    control.agreement.handle(ROOM, 'bob', { t: 'remote-control-request', direction: D });
    control.agreement.accept();
    expect(control.injects).toBe(true);
    net.lastSocket!.open();
    net.lastSocket!.frame({ events: [{ ...keyDown, id: 1, from: 'bob' }] });
    share.endShare('presenter');
    expect(host.sent.map((s) => s.message.t)).toEqual(['ring', 'remote-control-accept', 'remote-control-end', 'end']);
    expect(net.injected).toEqual([[{ ...keyDown, id: 1, from: 'bob' }], [{ ...keyDown, state: 'up' }]]);
    expect(control.injects).toBe(false);
    expect(toasts).toEqual([]);
  });
});
