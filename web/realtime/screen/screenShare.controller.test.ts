// Two friends' controllers with their screen shares over one set of mailboxes and one frame
// store: the share travels the real routing, pollers and relay loops. WebRTC and capture are
// stand-ins (Node has neither); the frame store keeps the newest picture per presenter.
import { describe, expect, it, vi } from 'vitest';
import { RealtimeController } from '../controller/realtimeController';
import { FakeMailboxes, FakePlatform } from '../controller/testDoubles';
import type { ToastRequest } from '../types';
import type { RelayRequest } from './frameRelayRequests';
import { asStream, screenStream, useFakeClockAndStreams } from './screenFakes';
import { ScreenShare } from './screenShare';

const ROOM = 'dm-ann-bob';
const JPEG = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 7, 7]);

class CapturingPlatform extends FakePlatform {
  override getDisplayMedia(): Promise<MediaStream> {
    return Promise.resolve(asStream(screenStream()));
  }
}

/** The server's frame relay: the newest picture per room and presenter, tagged by a counter. */
function frameStore() {
  const frames = new Map<string, { body: Uint8Array; tag: string }>();
  let counter = 0;
  const request: RelayRequest = async (path, init) => {
    const key = path.split('?')[0]!;
    if (init?.method === 'POST') {
      const body = new Uint8Array(await new Response(init.body as Blob).arrayBuffer());
      frames.set(key, { body, tag: String(++counter) });
      return new Response('{}', { status: 200 });
    }
    const frame = frames.get(key);
    return frame ? new Response(frame.body.slice(), { status: 200, headers: { 'X-Brisel-Frame': frame.tag } }) : new Response(null, { status: 204 });
  };
  return { request, frames };
}

function friend(me: string, mailboxes: FakeMailboxes, relay: RelayRequest, platform: FakePlatform) {
  const toasts: ToastRequest[] = [];
  let share: ScreenShare | null = null;
  const controller = new RealtimeController({
    me,
    platform,
    toast: (t) => void toasts.push(t),
    transport: mailboxes,
    screen: (host) => {
      share = new ScreenShare(host, {
        request: relay,
        frameSource: { snapshot: async () => new Blob([JPEG], { type: 'image/jpeg' }), dispose: () => undefined },
        urls: { create: () => 'blob:shown', revoke: () => undefined },
      });
      return share;
    },
  });
  return { controller, share: share! as ScreenShare, toasts };
}

useFakeClockAndStreams();

describe('a screen share between two controllers without WebRTC', () => {
  it('rings, is accepted, and the viewer sees relayed pictures; ending reaches both sides', async () => {
    const mailboxes = new FakeMailboxes();
    const relay = frameStore();
    const ann = friend('ann', mailboxes, relay.request, new CapturingPlatform(false));
    const bob = friend('bob', mailboxes, relay.request, new FakePlatform(false));
    ann.controller.open(ROOM, 'bob');
    bob.controller.open(ROOM, 'ann');

    await ann.share.startShare('720p', false);
    await vi.advanceTimersByTimeAsync(500);
    expect(bob.share.state).toMatchObject({ viewingPhase: 'ringing-in', peer: 'ann', quality: '720p' });
    expect(bob.controller.snapshot().screen.viewingPhase).toBe('ringing-in');

    bob.share.acceptShare();
    await vi.advanceTimersByTimeAsync(500);
    expect(ann.share.state).toMatchObject({ presentingPhase: 'active', error: "Couldn't start remote screen WebRTC." });

    await vi.advanceTimersByTimeAsync(2500 + 100);
    expect([...relay.frames.keys()]).toEqual([`/screen/${ROOM}/ann`]);
    expect(bob.share.relayedPicture?.url).toBe('blob:shown');
    expect(bob.toasts).toEqual([]);

    ann.share.endShare();
    await vi.advanceTimersByTimeAsync(500);
    expect(bob.share.state.viewingPhase).toBe('idle');
    expect(bob.share.relayedPicture).toBeNull();
    expect(ann.share.localStream).toBeNull();
    ann.controller.dispose();
    bob.controller.dispose();
  });

  it('a third friend inviting during the share is refused and their share ends', async () => {
    const mailboxes = new FakeMailboxes();
    const relay = frameStore();
    const ann = friend('ann', mailboxes, relay.request, new CapturingPlatform(false));
    const bob = friend('bob', mailboxes, relay.request, new FakePlatform(false));
    const cy = friend('cy', mailboxes, relay.request, new CapturingPlatform(false));
    ann.controller.open(ROOM, 'bob');
    ann.controller.watch([
      { room: ROOM, peer: 'bob' },
      { room: 'dm-ann-cy', peer: 'cy' },
    ]);
    bob.controller.open(ROOM, 'ann');
    cy.controller.open('dm-ann-cy', 'ann');

    await ann.share.startShare('1080p', false);
    await cy.share.startShare('1080p', false);
    await vi.advanceTimersByTimeAsync(1000);
    expect(ann.share.state).toMatchObject({ presentingPhase: 'ringing-out', viewingPhase: 'idle', peer: 'bob' });
    expect(cy.share.state.presentingPhase).toBe('idle');
    expect(cy.share.localStream).toBeNull();
    for (const c of [ann, bob, cy]) c.controller.dispose();
  });
});
