import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  DEFAULT_VOICE_SETTINGS,
  IDLE_SCREEN,
  type RealtimeHost,
  type ScreenPart,
  type ScreenState,
  type SignalMessage,
  type ToastRequest,
} from '../types';
import { RealtimeController } from './realtimeController';
import { FakeMailboxes, FakePeerLink, FakePlatform } from './testDoubles';

const BOB_ROOM = 'dm-alice-bob';
const CAROL_ROOM = 'dm-alice-carol';
const DAVE_ROOM = 'dm-alice-dave';
const BOB = { room: BOB_ROOM, peer: 'bob' };
const CAROL = { room: CAROL_ROOM, peer: 'carol' };

class FakeScreen implements ScreenPart {
  state: ScreenState = IDLE_SCREEN;
  readonly handled: string[] = [];
  disposed = 0;
  throwOn: string | null = null;
  constructor(readonly host: RealtimeHost) {}
  handle(room: string, sender: string, message: SignalMessage): void {
    if (message.t === this.throwOn) throw new Error('screen handler broke');
    this.handled.push(`${room}:${sender}:${message.t}`);
  }
  dispose(): void {
    this.disposed++;
  }
}

function setup(options: { me?: string; server?: FakeMailboxes; webrtc?: boolean } = {}) {
  const server = options.server ?? new FakeMailboxes();
  const platform = new FakePlatform(options.webrtc ?? true, false);
  const links: FakePeerLink[] = [];
  const toasts: ToastRequest[] = [];
  let screen: FakeScreen | null = null;
  const controller = new RealtimeController({
    me: options.me ?? 'alice',
    platform,
    toast: (request) => toasts.push(request),
    transport: server,
    screen: (host) => (screen = new FakeScreen(host)),
    openPeer: (pair, kind, events) => {
      const link = new FakePeerLink(pair, kind, events, (room, recipient, message) => server.send(room, recipient, options.me ?? 'alice', message));
      links.push(link);
      return link;
    },
    audioOutput: { play() {}, setSpeaker() {}, stop() {} },
  });
  return { controller, server, platform, links, toasts, screen: screen as unknown as FakeScreen };
}

const poll = () => vi.advanceTimersByTimeAsync(400);

beforeEach(() => {
  vi.useFakeTimers({ now: Date.UTC(2026, 0, 1) });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('RealtimeController subscriptions', () => {
  it('watch polls each listed friend room and the current pair, and stops the others', async () => {
    const { controller, server } = setup();
    controller.open(DAVE_ROOM, 'dave');
    controller.watch([BOB, CAROL, { room: '', peer: 'x' }, { room: 'dm-alice-x', peer: '' }]);
    expect(controller.subscriptionKeys().sort()).toEqual(['dm-alice-bob bob', 'dm-alice-carol carol', 'dm-alice-dave dave']);
    await vi.advanceTimersByTimeAsync(0);
    expect(new Set(server.reads.map((r) => `${r.room}/${r.me}`))).toEqual(new Set(['dm-alice-bob/alice', 'dm-alice-carol/alice', 'dm-alice-dave/alice']));

    controller.watch([BOB]);
    expect(controller.subscriptionKeys().sort()).toEqual(['dm-alice-bob bob', 'dm-alice-dave dave']);
    server.reads.length = 0;
    await vi.advanceTimersByTimeAsync(2000);
    expect(new Set(server.reads.map((r) => r.room))).toEqual(new Set([BOB_ROOM, DAVE_ROOM]));
    expect(server.reads).toHaveLength(10);
  });

  it("passes on only the friend's own messages from that friend's room", async () => {
    const { controller, server } = setup();
    controller.watch([BOB]);
    server.store(BOB_ROOM, 'alice', 'mallory', { t: 'game-invite', gameId: 'g1', game: 'Mallory Kart' });
    server.store(BOB_ROOM, 'alice', 'alice', { t: 'game-invite', gameId: 'g2', game: 'Self' });
    await poll();
    expect(controller.snapshot().gameInvitation).toBeNull();
    server.store(BOB_ROOM, 'alice', 'bob', { t: 'game-invite', gameId: 'g3', game: 'Bob Racer' });
    await poll();
    expect(controller.snapshot().gameInvitation).toEqual({ from: 'bob', gameId: 'g3', game: 'Bob Racer' });
  });
});

describe('RealtimeController current pair', () => {
  it('follows the open conversation while no call is under way, and stays on the call friend during one', async () => {
    const { controller } = setup();
    controller.open(BOB_ROOM, 'bob');
    expect(controller.snapshot().pair).toEqual(BOB);
    await controller.voice.startCall(DEFAULT_VOICE_SETTINGS);
    controller.open(CAROL_ROOM, 'carol');
    expect(controller.snapshot().pair).toEqual(BOB);
    expect(controller.subscriptionKeys()).toContain('dm-alice-carol carol');
    controller.voice.cancel();
    controller.open(CAROL_ROOM, 'carol');
    expect(controller.snapshot().pair).toEqual(CAROL);
  });

  it('a call keeps its friend as the current pair when the window moved on during the microphone prompt', async () => {
    const { controller, server, platform } = setup();
    controller.open(BOB_ROOM, 'bob');
    let grant: () => void = () => {};
    const getUserMedia = platform.getUserMedia.bind(platform);
    platform.getUserMedia = (constraints) => new Promise((resolve) => (grant = () => resolve(getUserMedia(constraints))));
    const starting = controller.voice.startCall(DEFAULT_VOICE_SETTINGS);
    controller.open(CAROL_ROOM, 'carol');
    grant();
    await starting;
    expect(controller.snapshot().pair).toEqual(BOB);
    server.store(BOB_ROOM, 'alice', 'bob', { t: 'accept', kind: 'voice' });
    await poll();
    expect(controller.snapshot().voice).toMatchObject({ phase: 'connecting', peer: 'bob' });
  });

  it('a voice ring from another friend moves it to the ringer', async () => {
    const { controller, server } = setup();
    controller.open(BOB_ROOM, 'bob');
    controller.watch([BOB, CAROL]);
    server.store(CAROL_ROOM, 'alice', 'carol', { t: 'ring', kind: 'voice' });
    await poll();
    expect(controller.snapshot().pair).toEqual(CAROL);
    expect(controller.snapshot().voice).toMatchObject({ phase: 'ringing-in', peer: 'carol' });
  });
});

describe('RealtimeController incoming calls', () => {
  it('tells the window to open the ringer, except for a ring refused as busy', async () => {
    const { controller, server, links } = setup();
    const incoming = vi.fn();
    controller.onIncomingCall = incoming;
    controller.open(BOB_ROOM, 'bob');
    controller.watch([BOB, CAROL]);
    server.store(BOB_ROOM, 'alice', 'bob', { t: 'ring', kind: 'voice' });
    await poll();
    expect(incoming.mock.calls).toEqual([[BOB_ROOM, 'bob']]);
    await controller.voice.accept(DEFAULT_VOICE_SETTINGS);
    server.store(BOB_ROOM, 'alice', 'bob', { t: 'offer', kind: 'voice', sdp: { type: 'offer', sdp: 'v=0' } });
    await poll();
    links[0]?.events.onState('connected');
    expect(controller.snapshot().voice.phase).toBe('active');
    server.sent.length = 0;
    server.store(CAROL_ROOM, 'alice', 'carol', { t: 'ring', kind: 'voice' });
    await poll();
    expect(server.sentTypes()).toEqual(['carol:reject']);
    expect(incoming).toHaveBeenCalledTimes(1);
    expect(controller.snapshot()).toMatchObject({ pair: BOB, voice: { phase: 'active', peer: 'bob' } });
  });
});

describe('RealtimeController routing', () => {
  type Expectation = { screen?: string[]; voiceRing?: number; voice?: number; launch?: unknown[]; declined?: number; mediaSync?: number; invitation?: unknown; remoteControl?: number };
  const sync = { t: 'media-sync', url: 'http://127.0.0.1/f.mp4', action: 'seek', position: 12.5, at: 1767225600000 };
  const rows: Array<{ case: string; room?: string; from?: string; screen?: Partial<ScreenState>; message: SignalMessage; expect: Expectation }> = [
    { case: 'screen ring', message: { t: 'ring', kind: 'screen', quality: '720p', audio: false }, expect: { screen: ['dm-alice-bob:bob:ring'] } },
    { case: 'screen ring from a friend who is not the current pair', room: CAROL_ROOM, from: 'carol', message: { t: 'ring', kind: 'screen' }, expect: { screen: ['dm-alice-carol:carol:ring'] } },
    ...['accept', 'reject', 'cancel', 'end'].map((t) => ({ case: `screen ${t}`, message: { t, kind: 'screen', role: 'viewer' }, expect: { screen: [`dm-alice-bob:bob:${t}`] } })),
    ...['remote-control-request', 'remote-control-accept', 'remote-control-reject', 'remote-control-end'].map((t) => ({
      case: `${t} goes to the remote control`,
      message: { t, direction: 'viewer-controls-presenter' },
      expect: { remoteControl: 1 },
    })),
    {
      case: 'remote-control-request from another friend still reaches the remote control, which checks the screen peer',
      room: CAROL_ROOM,
      from: 'carol',
      message: { t: 'remote-control-request', direction: 'viewer-controls-presenter' },
      expect: { remoteControl: 1 },
    },
    { case: 'screen offer while not viewing: never a voice connection', message: { t: 'offer', kind: 'screen', sdp: { type: 'offer', sdp: 'x' } }, expect: {} },
    {
      case: 'screen offer from the partner while viewing',
      screen: { room: BOB_ROOM, peer: 'bob', viewingPhase: 'ringing-in' },
      message: { t: 'offer', kind: 'screen', sdp: { type: 'offer', sdp: 'x' } },
      expect: { screen: ['dm-alice-bob:bob:offer'] },
    },
    {
      case: 'screen offer while viewing someone else',
      screen: { room: CAROL_ROOM, peer: 'carol', viewingPhase: 'active' },
      message: { t: 'offer', kind: 'screen', sdp: { type: 'offer', sdp: 'x' } },
      expect: {},
    },
    {
      case: 'screen answer while presenting',
      screen: { room: BOB_ROOM, peer: 'bob', presentingPhase: 'active' },
      message: { t: 'answer', kind: 'screen', sdp: { type: 'answer', sdp: 'x' } },
      expect: { screen: ['dm-alice-bob:bob:answer'] },
    },
    {
      case: 'screen answer while only viewing',
      screen: { room: BOB_ROOM, peer: 'bob', viewingPhase: 'active' },
      message: { t: 'answer', kind: 'screen', sdp: { type: 'answer', sdp: 'x' } },
      expect: {},
    },
    {
      case: 'screen ice while presenting',
      screen: { room: BOB_ROOM, peer: 'bob', presentingPhase: 'active' },
      message: { t: 'ice', kind: 'screen', candidate: { candidate: 'c' } },
      expect: { screen: ['dm-alice-bob:bob:ice'] },
    },
    { case: 'screen ice with no share', message: { t: 'ice', kind: 'screen', candidate: { candidate: 'c' } }, expect: {} },
    { case: 'voice ring', message: { t: 'ring', kind: 'voice' }, expect: { voiceRing: 1 } },
    { case: 'ring without a kind', message: { t: 'ring' }, expect: { voiceRing: 1 } },
    { case: 'voice ring from another friend', room: CAROL_ROOM, from: 'carol', message: { t: 'ring', kind: 'voice' }, expect: { voiceRing: 1 } },
    ...['accept', 'offer', 'answer', 'ice', 'reject', 'cancel', 'end'].map((t) => ({ case: `voice ${t} from the current pair`, message: { t, kind: 'voice' }, expect: { voice: 1 } })),
    { case: 'voice accept from another friend', room: CAROL_ROOM, from: 'carol', message: { t: 'accept', kind: 'voice' }, expect: {} },
    { case: 'voice offer from another friend', room: CAROL_ROOM, from: 'carol', message: { t: 'offer', kind: 'voice', sdp: { type: 'offer', sdp: 'x' } }, expect: {} },
    { case: 'game invite', message: { t: 'game-invite', gameId: 'g1', game: 'Kart' }, expect: { invitation: { from: 'bob', gameId: 'g1', game: 'Kart' } } },
    { case: 'game invite without gameId', message: { t: 'game-invite', game: 'Kart' }, expect: {} },
    { case: 'game invite with a numeric game', message: { t: 'game-invite', gameId: 'g1', game: 5 }, expect: {} },
    { case: 'game accept', message: { t: 'game-accept', gameId: 'g1', game: 'Kart' }, expect: { launch: ['g1', 'Kart'] } },
    { case: 'game accept from another friend', room: CAROL_ROOM, from: 'carol', message: { t: 'game-accept', gameId: 'g1', game: 'Kart' }, expect: {} },
    { case: 'game reject', message: { t: 'game-reject' }, expect: { declined: 1 } },
    { case: 'game reject from another friend', room: CAROL_ROOM, from: 'carol', message: { t: 'game-reject' }, expect: {} },
    { case: 'media sync', message: sync, expect: { mediaSync: 1 } },
    { case: 'media sync with a text position', message: { ...sync, position: '12' }, expect: {} },
    { case: 'media sync with an unknown action', message: { ...sync, action: 'rewind' }, expect: {} },
    { case: 'media sync from another friend', room: CAROL_ROOM, from: 'carol', message: sync, expect: {} },
    { case: 'an unknown type', message: { t: 'hello', kind: 'voice' }, expect: {} },
  ];

  it.each(rows)('$case', async (row) => {
    const { controller, server, screen } = setup();
    controller.open(BOB_ROOM, 'bob');
    controller.watch([BOB, CAROL]);
    if (row.screen) screen.state = { ...IDLE_SCREEN, ...row.screen };
    const voiceRing = vi.spyOn(controller.voice, 'handleRing').mockImplementation(() => undefined);
    const voice = vi.spyOn(controller.voice, 'handle').mockImplementation(() => undefined);
    const launch = vi.fn();
    const declined = vi.fn();
    const mediaSync = vi.fn();
    const remoteControl = vi.fn();
    controller.onRemoteControl = remoteControl;
    controller.onGameLaunch = launch;
    controller.onGameDeclined = declined;
    controller.onMediaSync = mediaSync;
    await vi.advanceTimersByTimeAsync(0);
    server.store(row.room ?? BOB_ROOM, 'alice', row.from ?? 'bob', row.message);
    await poll();
    expect(screen.handled).toEqual(row.expect.screen ?? []);
    expect(voiceRing).toHaveBeenCalledTimes(row.expect.voiceRing ?? 0);
    expect(voice).toHaveBeenCalledTimes(row.expect.voice ?? 0);
    expect(launch.mock.calls).toEqual(row.expect.launch ? [row.expect.launch] : []);
    expect(declined).toHaveBeenCalledTimes(row.expect.declined ?? 0);
    expect(mediaSync.mock.calls).toEqual(row.expect.mediaSync ? [['bob', row.message]] : []);
    expect(controller.snapshot().gameInvitation).toEqual(row.expect.invitation ?? null);
    expect(remoteControl).toHaveBeenCalledTimes(row.expect.remoteControl ?? 0);
  });

  it('a handler that throws is logged; the messages after it are still routed', async () => {
    const { controller, server, screen } = setup();
    controller.open(BOB_ROOM, 'bob');
    screen.throwOn = 'ring';
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    server.store(BOB_ROOM, 'alice', 'bob', { t: 'ring', kind: 'screen' });
    server.store(BOB_ROOM, 'alice', 'bob', { t: 'end', kind: 'screen', role: 'presenter' });
    await poll();
    expect(error.mock.calls[0]?.[0]).toBe('[P2P] screen handler broke');
    expect(screen.handled).toEqual(['dm-alice-bob:bob:end']);
    error.mockRestore();
  });
});

describe('RealtimeController game invitations', () => {
  it('invites the current pair, and answers a stored invitation to its sender once', async () => {
    const { controller, server } = setup();
    controller.open(BOB_ROOM, 'bob');
    controller.inviteGame('g7', 'Lava Run');
    server.store(CAROL_ROOM, 'alice', 'carol', { t: 'game-invite', gameId: 'g8', game: 'Snow Fort' });
    controller.watch([BOB, CAROL]);
    await poll();
    expect(controller.snapshot().pair).toEqual(CAROL);
    controller.acceptGame();
    controller.acceptGame();
    expect(controller.snapshot().gameInvitation).toBeNull();
    server.store(CAROL_ROOM, 'alice', 'carol', { t: 'game-invite', gameId: 'g9', game: 'Snow Fort 2' });
    await poll();
    controller.rejectGame();
    expect(server.sent.map((s) => [s.room, s.recipient, s.from, s.payload])).toEqual([
      [BOB_ROOM, 'bob', 'alice', { t: 'game-invite', gameId: 'g7', game: 'Lava Run' }],
      [CAROL_ROOM, 'carol', 'alice', { t: 'game-accept', gameId: 'g8', game: 'Snow Fort' }],
      [CAROL_ROOM, 'carol', 'alice', { t: 'game-reject' }],
    ]);
  });

  it('an invitation during a call with another friend leaves the pair on the call and is answered in its own room', async () => {
    const { controller, server } = setup();
    controller.open(BOB_ROOM, 'bob');
    controller.watch([BOB, CAROL]);
    await controller.voice.startCall(DEFAULT_VOICE_SETTINGS);
    server.store(CAROL_ROOM, 'alice', 'carol', { t: 'game-invite', gameId: 'g1', game: 'Kart' });
    await poll();
    expect(controller.snapshot()).toMatchObject({ pair: BOB, gameInvitation: { from: 'carol', gameId: 'g1', game: 'Kart' } });
    controller.acceptGame();
    expect(server.sent.at(-1)).toEqual({ room: CAROL_ROOM, recipient: 'carol', from: 'alice', payload: { t: 'game-accept', gameId: 'g1', game: 'Kart' } });
    server.store(BOB_ROOM, 'alice', 'bob', { t: 'accept', kind: 'voice' });
    await poll();
    expect(controller.snapshot().voice.phase).toBe('connecting');
  });

  it('a call that ends forgets the pending invitation', async () => {
    const { controller, server } = setup();
    controller.open(BOB_ROOM, 'bob');
    server.store(BOB_ROOM, 'alice', 'bob', { t: 'game-invite', gameId: 'g1', game: 'Kart' });
    await poll();
    await controller.voice.startCall(DEFAULT_VOICE_SETTINGS);
    controller.voice.endCall();
    expect(controller.snapshot().gameInvitation).toBeNull();
  });
});

describe('RealtimeController snapshot', () => {
  it('is the same object until something changed, and listeners hear each change', async () => {
    const { controller } = setup();
    const listener = vi.fn();
    const unsubscribe = controller.subscribe(listener);
    const first = controller.snapshot();
    expect(controller.snapshot()).toBe(first);
    controller.setLeader('bob');
    controller.setLeader('bob');
    const second = controller.snapshot();
    expect(second).not.toBe(first);
    expect(second.callLeader).toBe('bob');
    expect(listener).toHaveBeenCalledTimes(1);
    controller.open(BOB_ROOM, 'bob');
    await controller.voice.startCall(DEFAULT_VOICE_SETTINGS);
    controller.voice.toggleMute();
    expect(controller.snapshot()).toMatchObject({ pair: BOB, muted: true, voice: { phase: 'ringing-out', peer: 'bob' } });
    unsubscribe();
    const calls = listener.mock.calls.length;
    controller.setLeader('');
    expect(listener).toHaveBeenCalledTimes(calls);
  });
});

describe('RealtimeController host and dispose', () => {
  it('openPeer fails with a clear error where there is no WebRTC', () => {
    const { screen } = setup({ webrtc: false });
    expect(() => screen.host.openPeer(BOB, 'screen', { onStream() {}, onState() {} })).toThrow('WebRTC is not available in this window.');
  });

  it('dispose stops every poller, ends the call locally, stops the screen and clears the pair', async () => {
    const { controller, server, platform, screen } = setup();
    controller.open(BOB_ROOM, 'bob');
    controller.watch([BOB, CAROL]);
    await controller.voice.startCall(DEFAULT_VOICE_SETTINGS);
    const sentBefore = server.sent.length;
    controller.dispose();
    server.reads.length = 0;
    await vi.advanceTimersByTimeAsync(2000);
    expect(server.reads).toEqual([]);
    expect(server.sent).toHaveLength(sentBefore);
    expect(platform.allMicrophonesStopped()).toBe(true);
    expect(screen.disposed).toBe(1);
    expect(controller.snapshot()).toMatchObject({ pair: { room: '', peer: '' }, voice: { phase: 'idle' } });
    expect(controller.subscriptionKeys()).toEqual([]);
  });
});

describe('a voice call between two controllers over the mailboxes', () => {
  it('the callee as leader makes the offer; both reach "active"; the end reaches the other side', async () => {
    const server = new FakeMailboxes();
    const alice = setup({ me: 'alice', server });
    const bob = setup({ me: 'bob', server });
    alice.controller.open(BOB_ROOM, 'bob');
    bob.controller.open(BOB_ROOM, 'alice');
    alice.controller.setLeader('bob');
    bob.controller.setLeader('bob');
    await vi.advanceTimersByTimeAsync(0);

    await alice.controller.voice.startCall(DEFAULT_VOICE_SETTINGS);
    await poll();
    expect(bob.controller.snapshot().voice).toMatchObject({ phase: 'ringing-in', peer: 'alice' });
    await bob.controller.voice.accept(DEFAULT_VOICE_SETTINGS);
    await poll();
    await poll();
    // The leader offered; the caller only answered.
    expect(alice.controller.snapshot().voice.phase).toBe('connecting');
    expect(bob.links.map((l) => l.steps)).toEqual([['addStream', 'makeOffer:false', 'takeAnswer:answer']]);
    expect(alice.links.map((l) => l.steps)).toEqual([['addStream', 'acceptOffer:offer']]);
    alice.links[0]?.events.onState('connected');
    bob.links[0]?.events.onState('connected');
    expect(alice.controller.snapshot().voice.phase).toBe('active');
    expect(bob.controller.snapshot().voice.phase).toBe('active');

    bob.controller.voice.endCall();
    await poll();
    expect(alice.controller.snapshot().voice.phase).toBe('idle');
    expect(alice.platform.allMicrophonesStopped()).toBe(true);
    expect(bob.platform.allMicrophonesStopped()).toBe(true);
    expect(server.sentTypes()).toEqual(['bob:ring', 'alice:accept', 'alice:offer', 'bob:answer', 'alice:end']);
  });
});
