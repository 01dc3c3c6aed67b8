import { describe, expect, it, vi } from 'vitest';
import type { FrameSource } from './frameSnapshot';
import type { ObjectUrls } from './frameRelayViewer';
import { asStream, FakeStream, FakeTrack, fakeHost, screenStream, useFakeClockAndStreams } from './screenFakes';
import { ScreenShare } from './screenShare';
import type { ScreenStartError } from './screenCapture';

const ROOM = 'r-ann-bob';

interface Seen {
  readonly method: string;
  readonly address: string;
  readonly at: number;
  readonly type: string | null;
}

/** The server's two relay routes: posts are taken (or refused), reads answer `frames` in turn. */
function fakeRelayServer() {
  const seen: Seen[] = [];
  const state = { postStatus: 200, frames: [] as Response[] };
  const request = vi.fn(async (address: string, init?: RequestInit) => {
    const method = init?.method ?? 'GET';
    const type = init?.headers ? new Headers(init.headers).get('Content-Type') : null;
    seen.push({ method, address, at: Date.now(), type });
    if (method === 'POST') return new Response(null, { status: state.postStatus });
    return state.frames.shift() ?? new Response(null, { status: 204 });
  });
  return { request, seen, state, posts: () => seen.filter((s) => s.method === 'POST'), gets: () => seen.filter((s) => s.method === 'GET') };
}

const JPEG = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 1, 2, 3]);

function jpegAnswer(tag: string): Response {
  return new Response(JPEG, { status: 200, headers: { 'X-Brisel-Frame': tag } });
}

function fakeSource(): FrameSource & { snapshots: string[]; disposed: number } {
  const snapshots: string[] = [];
  return {
    snapshots,
    disposed: 0,
    snapshot: async (_stream, quality) => {
      snapshots.push(quality);
      return new Blob([JPEG], { type: 'image/jpeg' });
    },
    dispose() {
      this.disposed += 1;
    },
  };
}

function fakeUrls(): ObjectUrls & { live: Set<string> } {
  let n = 0;
  const live = new Set<string>();
  return {
    live,
    create: () => {
      const url = `blob:picture-${++n}`;
      live.add(url);
      return url;
    },
    revoke: (url) => void live.delete(url),
  };
}

function setup(options: Parameters<typeof fakeHost>[2] = {}, me = 'ann', pair = { room: ROOM, peer: 'bob' }) {
  const kit = fakeHost(me, pair, options);
  const server = fakeRelayServer();
  const source = fakeSource();
  const urls = fakeUrls();
  const share = new ScreenShare(kit.host, { request: server.request, frameSource: source, urls });
  return { ...kit, server, source, urls, share };
}

type Kit = ReturnType<typeof setup>;

/** A share of ann's screen that bob accepted. */
async function presenting(kit: Kit, quality: '1080p' | '720p' | '480p' = '1080p') {
  await kit.share.startShare(quality, false);
  kit.share.handle(ROOM, 'bob', { t: 'accept', kind: 'screen' });
  await vi.advanceTimersByTimeAsync(0);
}

/** bob's screen on show at ann's: invited, accepted. */
function viewing(kit: Kit) {
  kit.share.handle(ROOM, 'bob', { t: 'ring', kind: 'screen', quality: '720p', audio: true });
  kit.share.acceptShare();
}

const OFFER = { type: 'offer', sdp: 'v=0 offer' };

useFakeClockAndStreams();

describe('starting a share', () => {
  it('captures with the preset constraints, then rings with quality and audio', async () => {
    const kit = setup();
    await kit.share.startShare('720p', true);
    expect(kit.getDisplayMedia).toHaveBeenCalledWith({
      video: {
        width: { ideal: 1280 },
        height: { ideal: 720 },
        frameRate: { ideal: 30, max: 30 },
        cursor: 'always',
        resizeMode: 'crop-and-scale',
      },
      audio: true,
      monitorTypeSurfaces: 'include',
      selfBrowserSurface: 'exclude',
    });
    expect(kit.sent).toEqual([{ room: ROOM, to: 'bob', message: { t: 'ring', kind: 'screen', quality: '720p', audio: true } }]);
    expect(kit.share.state).toMatchObject({ presentingPhase: 'ringing-out', viewingPhase: 'idle', room: ROOM, peer: 'bob', quality: '720p', audio: true });
    expect(kit.share.localStream).not.toBeNull();
  });

  it('does nothing without a pair or while already presenting', async () => {
    const none = setup({}, 'ann', { room: '', peer: '' });
    await none.share.startShare('1080p', false);
    expect(none.getDisplayMedia).not.toHaveBeenCalled();
    const twice = setup();
    await twice.share.startShare('1080p', false);
    await twice.share.startShare('480p', false);
    expect(twice.getDisplayMedia).toHaveBeenCalledTimes(1);
    expect(twice.sentTypes()).toEqual(['ring']);
  });

  it.each([
    ['NotAllowedError', 'Screen share permission is blocked. Allow it and try again.', true],
    ['SecurityError', 'Screen share permission is blocked. Allow it and try again.', true],
    ['AbortError', 'Screen share setup was interrupted. Try again.', true],
    ['NotFoundError', 'Screen share device was not found. Check that it is connected and available.', false],
    ['DevicesNotFoundError', 'Screen share device was not found. Check that it is connected and available.', false],
    ['NotReadableError', 'Screen share is busy or unavailable. Close apps using it, then try again.', false],
    ['TrackStartError', 'Screen share is busy or unavailable. Close apps using it, then try again.', false],
    ['OverconstrainedError', 'Screen share access was cancelled or blocked.', false],
    ['', 'Screen share access was cancelled or blocked.', true],
  ])('a capture failing with %j rejects with its text, sends nothing and stays idle', async (name, text, dismissed) => {
    const kit = setup({ capture: () => Promise.reject(Object.assign(new Error('denied'), { name })) });
    const failure = (await kit.share.startShare('1080p', false).catch((e: unknown) => e)) as ScreenStartError;
    expect({ message: failure.message, dismissed: failure.dismissed, capture: failure.capture }).toEqual({ message: text, dismissed, capture: true });
    expect(kit.sent).toEqual([]);
    expect(kit.share.state.presentingPhase).toBe('idle');
  });

  it('refuses to share with a second friend while a share with another is live', async () => {
    const kit = setup();
    viewing(kit);
    kit.setPair({ room: 'r-ann-cy', peer: 'cy' });
    await expect(kit.share.startShare('1080p', false)).rejects.toThrow('Finish the current screen share with @bob before sharing with someone else.');
    expect(kit.getDisplayMedia).not.toHaveBeenCalled();
    expect(kit.sentTypes()).toEqual(['accept']);
  });
});

describe('invitations', () => {
  it('a ring makes the viewing side ring, accept sends "accept", decline sends "reject" as viewer', () => {
    const kit = setup();
    kit.share.handle(ROOM, 'bob', { t: 'ring', kind: 'screen', quality: '480p', audio: true });
    expect(kit.share.state).toMatchObject({ viewingPhase: 'ringing-in', room: ROOM, peer: 'bob', quality: '480p', audio: true });
    kit.share.declineShare();
    expect(kit.sent.map((s) => s.message)).toEqual([{ t: 'reject', kind: 'screen', role: 'viewer' }]);
    expect(kit.share.state).toEqual({ presentingPhase: 'idle', viewingPhase: 'idle', room: '', peer: '', quality: '1080p', audio: false, nativeScreen: false });

    kit.share.handle(ROOM, 'bob', { t: 'ring', kind: 'screen', quality: 'bogus', audio: 'yes' });
    expect(kit.share.state).toMatchObject({ quality: '1080p', audio: false });
    kit.share.acceptShare();
    expect(kit.share.state.viewingPhase).toBe('active');
    expect(kit.sent.at(-1)?.message).toEqual({ t: 'accept', kind: 'screen' });
  });

  it('a third friend ringing during a share gets a "reject" without role and changes nothing', async () => {
    const kit = setup();
    await kit.share.startShare('1080p', false);
    kit.share.handle('r-ann-cy', 'cy', { t: 'ring', kind: 'screen', quality: '720p', audio: false });
    expect(kit.sent.at(-1)).toEqual({ room: 'r-ann-cy', to: 'cy', message: { t: 'reject', kind: 'screen' } });
    expect(kit.share.state).toMatchObject({ presentingPhase: 'ringing-out', viewingPhase: 'idle', peer: 'bob' });
  });

  it('ignores messages from anyone but the partner in the screen room, and other kinds', async () => {
    const kit = setup();
    await kit.share.startShare('1080p', false);
    kit.share.handle(ROOM, 'cy', { t: 'accept', kind: 'screen' });
    kit.share.handle('r-ann-cy', 'bob', { t: 'end', kind: 'screen' });
    kit.share.handle(ROOM, 'bob', { t: 'accept', kind: 'voice' });
    kit.share.handle(ROOM, 'bob', { t: 'end', kind: 'screen', role: 42 });
    expect(kit.share.state.presentingPhase).toBe('ringing-out');
    expect(kit.links).toHaveLength(0);
  });
});

describe('phases and roles when the partner ends', () => {
  type Start = 'presenting' | 'ringing-out' | 'viewing' | 'ringing-in' | 'both';
  const cases: [Start, string, unknown, string, string][] = [
    // start, incoming t, incoming role, presenting after, viewing after
    ['ringing-out', 'reject', undefined, 'idle', 'idle'],
    ['ringing-out', 'reject', 'viewer', 'idle', 'idle'],
    ['presenting', 'end', 'viewer', 'idle', 'idle'],
    ['presenting', 'end', 'presenter', 'active', 'idle'],
    ['ringing-in', 'cancel', 'presenter', 'idle', 'idle'],
    ['viewing', 'end', 'presenter', 'idle', 'idle'],
    ['viewing', 'end', 'viewer', 'idle', 'active'],
    ['both', 'end', 'presenter', 'active', 'idle'],
    ['both', 'end', 'viewer', 'idle', 'active'],
    ['both', 'cancel', undefined, 'idle', 'idle'],
  ];
  it.each(cases)('%s, then "%s" with role %j: presenting %s, viewing %s', async (start, t, role, presentingAfter, viewingAfter) => {
    const kit = setup();
    if (start === 'ringing-out') await kit.share.startShare('1080p', false);
    if (start === 'presenting' || start === 'both') await presenting(kit);
    if (start === 'ringing-in') kit.share.handle(ROOM, 'bob', { t: 'ring', kind: 'screen', quality: '720p', audio: false });
    if (start === 'viewing' || start === 'both') viewing(kit);
    const captured = kit.share.localStream;
    kit.share.handle(ROOM, 'bob', role === undefined ? { t, kind: 'screen' } : { t, kind: 'screen', role });
    expect([kit.share.state.presentingPhase, kit.share.state.viewingPhase]).toEqual([presentingAfter, viewingAfter]);
    if (presentingAfter === 'idle' && captured) expect(captured.getTracks().map((track) => track.readyState)).toEqual(['ended']);
    if (presentingAfter === 'idle' && viewingAfter === 'idle') expect(kit.share.state.room).toBe('');
  });
});

describe('ending locally', () => {
  it('ends by side, and resets only when both sides are idle', async () => {
    const kit = setup();
    await presenting(kit);
    viewing(kit);
    kit.share.endShare('presenter');
    expect(kit.share.state).toMatchObject({ presentingPhase: 'idle', viewingPhase: 'active', room: ROOM, peer: 'bob' });
    kit.share.endShare('viewer');
    expect(kit.share.state.room).toBe('');
    expect(kit.sentTypes()).toEqual(['ring', 'accept', 'end:presenter', 'end:viewer']);
  });

  it('under remote control sends "remote-control-end" before the screen "end"', async () => {
    const kit = setup();
    await presenting(kit);
    kit.share.setControl('active', 'viewer-controls-presenter');
    kit.share.endShare();
    expect(kit.sent.slice(-2).map((s) => s.message)).toEqual([
      { t: 'remote-control-end', direction: 'viewer-controls-presenter' },
      { t: 'end', kind: 'screen', role: 'presenter' },
    ]);
    expect(kit.share.state.controlPhase).toBeUndefined();
  });

  it('a capture stopped by the platform ends the presenting side', async () => {
    const kit = setup();
    await presenting(kit);
    const track = kit.share.localStream!.getVideoTracks()[0] as unknown as FakeTrack;
    track.stop();
    track.dispatchEvent(new Event('ended'));
    expect(kit.sentTypes()).toEqual(['ring', 'end:presenter']);
    expect(kit.share.state.presentingPhase).toBe('idle');
    expect(kit.links[0]!.closed).toBe(true);
  });

  it('sends nothing when no share is set, and dispose sends nothing either', async () => {
    const kit = setup();
    kit.share.endShare();
    expect(kit.sent).toEqual([]);
    await presenting(kit);
    const captured = kit.share.localStream!;
    kit.share.dispose();
    expect(kit.sentTypes()).toEqual(['ring']);
    expect(captured.getTracks()[0]!.readyState).toBe('ended');
    expect(kit.links[0]!.closed).toBe(true);
    expect(kit.share.state.presentingPhase).toBe('idle');
  });
});

describe('WebRTC for the screen', () => {
  it('on accept: active at once, copies of the capture with the preset cap, an offer that receives no video', async () => {
    const kit = setup();
    await presenting(kit, '720p');
    expect(kit.share.state.presentingPhase).toBe('active');
    const link = kit.links[0]!;
    expect(link.kind).toBe('screen');
    expect(link.pair).toEqual({ room: ROOM, peer: 'bob' });
    expect(link.added.map((a) => a.cap)).toEqual([2_500_000]);
    expect(link.added[0]!.stream).not.toBe(kit.share.localStream);
    expect(link.offers).toEqual([false]);
    kit.share.handle(ROOM, 'bob', { t: 'answer', kind: 'screen', sdp: { type: 'answer', sdp: 'v=0 answer' } });
    kit.share.handle(ROOM, 'bob', { t: 'ice', kind: 'screen', candidate: { candidate: 'candidate:1', sdpMid: '0' } });
    kit.share.handle(ROOM, 'bob', { t: 'ice', kind: 'screen', candidate: 'garbage' });
    await vi.advanceTimersByTimeAsync(0);
    expect(link.answers).toEqual([{ type: 'answer', sdp: 'v=0 answer' }]);
    expect(link.candidates).toEqual([{ candidate: 'candidate:1', sdpMid: '0' }]);
  });

  it.each([
    ['1080p', 4_000_000],
    ['480p', 1_200_000],
  ] as const)('caps %s at %i bit/s, and a later quality change leaves the cap as it was', async (quality, cap) => {
    const kit = setup();
    await presenting(kit, quality);
    kit.share.setQuality('720p');
    expect(kit.links.map((l) => l.added[0]!.cap)).toEqual([cap]);
  });

  it('viewer: an offer opens a new connection, the arriving track makes the picture live', async () => {
    const kit = setup();
    viewing(kit);
    kit.share.handle(ROOM, 'bob', { t: 'offer', kind: 'screen', sdp: OFFER });
    await vi.advanceTimersByTimeAsync(0);
    const link = kit.links[0]!;
    expect(link.acceptedOffers).toEqual([OFFER]);
    const video = new FakeTrack('video');
    link.events.onStream(asStream(new FakeStream([video])));
    expect(kit.share.snapshot().liveVideo).toBe(true);
    kit.share.handle(ROOM, 'bob', { t: 'offer', kind: 'screen', sdp: OFFER });
    expect(link.closed).toBe(true);
    expect(video.readyState).toBe('ended');
    expect(kit.share.remoteStream).toBeNull();
  });

  it('connection states: "failed" sets the error and keeps the phase, "connected" clears it', async () => {
    const kit = setup();
    await presenting(kit);
    kit.links[0]!.events.onState('failed');
    expect(kit.share.state).toMatchObject({ presentingPhase: 'active', error: 'Remote screen WebRTC connection failed.' });
    kit.links[0]!.events.onState('connected');
    expect(kit.share.state.error).toBeUndefined();
  });

  it.each([
    ['presenter offer fails', 'offer', "Couldn't start remote screen WebRTC."],
    ['viewer answer fails', 'answer', "Couldn't connect remote screen WebRTC."],
  ] as const)('%s: the error is set, the connection closed, the phase kept', async (_name, step, text) => {
    const kit = setup();
    const original = kit.host.openPeer;
    kit.host.openPeer = (pair, kind, events) => {
      const link = original(pair, kind, events) as ReturnType<typeof original> & { failOffer: boolean; failAccept: boolean };
      link.failOffer = step === 'offer';
      link.failAccept = step === 'answer';
      return link;
    };
    if (step === 'offer') await presenting(kit);
    else {
      viewing(kit);
      kit.share.handle(ROOM, 'bob', { t: 'offer', kind: 'screen', sdp: OFFER });
      await vi.advanceTimersByTimeAsync(0);
    }
    expect(kit.share.state.error).toBe(text);
    expect(kit.links[0]!.closed).toBe(true);
    expect(step === 'offer' ? kit.share.state.presentingPhase : kit.share.state.viewingPhase).toBe('active');
  });

  it('without WebRTC both sides set their error, keep their phases and go on over the frame relay', async () => {
    const presenter = setup({ webrtc: false });
    await presenting(presenter);
    expect(presenter.share.state).toMatchObject({ presentingPhase: 'active', error: "Couldn't start remote screen WebRTC." });
    await vi.advanceTimersByTimeAsync(2500);
    expect(presenter.server.posts().map((p) => p.address)).toEqual(['/screen/r-ann-bob/ann']);

    const viewer = setup({ webrtc: false });
    viewer.server.state.frames.push(jpegAnswer('7'));
    viewing(viewer);
    viewer.share.handle(ROOM, 'bob', { t: 'offer', kind: 'screen', sdp: OFFER });
    await vi.advanceTimersByTimeAsync(0);
    expect(viewer.share.state).toMatchObject({ viewingPhase: 'active', error: "Couldn't connect remote screen WebRTC." });
    expect(viewer.share.relayedPicture?.tag).toBe('7');
  });

  it('when both share, the capture outlives the connection the partner replaced', async () => {
    const kit = setup();
    await presenting(kit);
    viewing(kit);
    kit.share.handle(ROOM, 'bob', { t: 'offer', kind: 'screen', sdp: OFFER });
    await vi.advanceTimersByTimeAsync(0);
    expect(kit.links.map((l) => l.closed)).toEqual([true, false]);
    expect(kit.share.localStream!.getVideoTracks()[0]!.readyState).toBe('live');
    kit.share.endShare('presenter');
    expect(kit.links[1]!.closed).toBe(false);
  });
});

describe('frame relay, presenter', () => {
  it('waits 2500 ms, then posts a JPEG every 33 ms after the previous post', async () => {
    const kit = setup();
    const start = Date.now();
    await presenting(kit, '480p');
    await vi.advanceTimersByTimeAsync(2499);
    expect(kit.server.posts()).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1 + 33 * 2);
    expect(kit.server.posts().map((p) => [p.at - start, p.address, p.type])).toEqual([
      [2500, '/screen/r-ann-bob/ann', 'image/jpeg'],
      [2533, '/screen/r-ann-bob/ann', 'image/jpeg'],
      [2566, '/screen/r-ann-bob/ann', 'image/jpeg'],
    ]);
    // The fourth picture is already being taken during the pause after the third upload.
    expect(kit.source.snapshots).toEqual(['480p', '480p', '480p', '480p']);
  });

  it('a picture that takes 30 ms to encode is taken during the pause, so uploads stay 33 ms apart', async () => {
    const kit = setup();
    kit.source.snapshot = (_stream, quality) =>
      new Promise((resolve) => {
        kit.source.snapshots.push(quality);
        setTimeout(() => resolve(new Blob([JPEG], { type: 'image/jpeg' })), 30);
      });
    const start = Date.now();
    await presenting(kit, '480p');
    await vi.advanceTimersByTimeAsync(2500 + 30 + 33 * 2);
    expect(kit.server.posts().map((p) => p.at - start)).toEqual([2530, 2563, 2596]);
  });

  it('a quality change pauses the relay for 2500 ms and resumes at the new preset', async () => {
    const kit = setup();
    await presenting(kit, '1080p');
    await vi.advanceTimersByTimeAsync(2500);
    const changedAt = Date.now();
    kit.share.setQuality('720p');
    expect(kit.share.localStream!.getVideoTracks()[0]!.applyConstraints).toHaveBeenCalledWith({ width: { ideal: 1280 }, height: { ideal: 720 } });
    const before = kit.server.posts().length;
    await vi.advanceTimersByTimeAsync(2499);
    expect(kit.server.posts()).toHaveLength(before);
    await vi.advanceTimersByTimeAsync(1);
    expect(kit.server.posts().at(-1)!.at - changedAt).toBe(2500);
    expect(kit.source.snapshots.at(-1)).toBe('720p');
    expect(kit.share.snapshot().chosenQuality).toBe('720p');
  });

  it('a capture that cannot change size is ignored', async () => {
    const kit = setup();
    await presenting(kit);
    const track = kit.share.localStream!.getVideoTracks()[0] as unknown as FakeTrack;
    track.applyConstraints.mockRejectedValueOnce(new Error('OverconstrainedError'));
    kit.share.setQuality('480p');
    await vi.advanceTimersByTimeAsync(0);
    expect(kit.share.state.quality).toBe('480p');
  });

  it('the first failed post of a loop toasts once; a new loop may toast again', async () => {
    const kit = setup();
    kit.server.state.postStatus = 503;
    await presenting(kit);
    await vi.advanceTimersByTimeAsync(2500 + 33 * 5);
    expect(kit.toasts).toEqual([{ text: 'Remote screen fallback is not publishing frames.', level: 'error' }]);
    kit.share.setQuality('480p');
    await vi.advanceTimersByTimeAsync(2500);
    expect(kit.toasts).toHaveLength(2);
  });

  it('stops when presenting ends, and never runs for a native capture', async () => {
    const kit = setup();
    await presenting(kit);
    await vi.advanceTimersByTimeAsync(2500);
    kit.share.endShare();
    expect(kit.source.disposed).toBe(1);
    const count = kit.server.posts().length;
    await vi.advanceTimersByTimeAsync(5000);
    expect(kit.server.posts()).toHaveLength(count);

    const native = setup({ nativeMediaHost: true });
    await presenting(native);
    await vi.advanceTimersByTimeAsync(5000);
    expect(native.server.posts()).toHaveLength(0);
  });
});

describe('frame relay, viewer', () => {
  it('shows each new tag once, releases the previous picture, and stops when live video starts', async () => {
    const kit = setup();
    kit.server.state.frames.push(jpegAnswer('1'), jpegAnswer('1'), new Response(null, { status: 204 }), jpegAnswer('2'));
    viewing(kit);
    await vi.advanceTimersByTimeAsync(0);
    expect(kit.share.relayedPicture).toEqual({ url: 'blob:picture-1', tag: '1' });
    await vi.advanceTimersByTimeAsync(33 * 3);
    expect(kit.share.relayedPicture).toEqual({ url: 'blob:picture-2', tag: '2' });
    expect([...kit.urls.live]).toEqual(['blob:picture-2']);
    expect(kit.server.gets()[0]!.address).toMatch(/^\/screen\/r-ann-bob\/bob\?t=\d+$/);

    const video = new FakeTrack('video');
    video.muted = true; // a receiver track before its first picture
    kit.share.handle(ROOM, 'bob', { t: 'offer', kind: 'screen', sdp: OFFER });
    await vi.advanceTimersByTimeAsync(0);
    kit.links[0]!.events.onStream(asStream(new FakeStream([video])));
    await vi.advanceTimersByTimeAsync(33);
    const getsWhileMuted = kit.server.gets().length;
    video.setMuted(false);
    expect(kit.share.relayedPicture).toBeNull();
    expect(kit.urls.live.size).toBe(0);
    await vi.advanceTimersByTimeAsync(1000);
    expect(kit.server.gets().length).toBeLessThanOrEqual(getsWhileMuted + 1);
    expect(kit.share.snapshot().liveVideo).toBe(true);
  });

  it('twelve seconds without video or picture warn once for that room and partner', async () => {
    const kit = setup();
    viewing(kit);
    await vi.advanceTimersByTimeAsync(11_999);
    expect(kit.toasts).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(kit.toasts).toEqual([{ text: 'No remote screen video is arriving from @bob. Have them stop sharing and try again.', level: 'error' }]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(kit.toasts).toHaveLength(1);
  });

  it('a picture in time means no warning', async () => {
    const kit = setup();
    viewing(kit);
    await vi.advanceTimersByTimeAsync(11_000);
    kit.server.state.frames.push(jpegAnswer('a'));
    await vi.advanceTimersByTimeAsync(30_000);
    expect(kit.share.relayedPicture?.tag).toBe('a');
    expect(kit.toasts).toEqual([]);
  });
});

describe('native capture hosts', () => {
  it('captures nothing at start, starts the native relay on accept, stops it at the end', async () => {
    const kit = setup({ nativeMediaHost: true });
    await kit.share.startShare('480p', false);
    expect(kit.getDisplayMedia).not.toHaveBeenCalled();
    expect(kit.share.state).toMatchObject({ presentingPhase: 'ringing-out', nativeScreen: true });
    kit.share.handle(ROOM, 'bob', { t: 'accept', kind: 'screen' });
    await vi.advanceTimersByTimeAsync(0);
    expect(kit.invoked).toEqual([{ command: 'native_screen_start', args: { room: ROOM, sender: 'ann', quality: '480p' } }]);
    expect(kit.share.state.presentingPhase).toBe('active');
    expect(kit.links).toHaveLength(0);
    kit.share.endShare();
    expect(kit.invoked.map((i) => i.command)).toEqual(['native_screen_start', 'native_screen_stop']);
  });

  it.each([
    ['its text', new Error('No X display.'), 'No X display.'],
    ['the fallback text', new Error(''), "Couldn't start native screen relay."],
  ])('a failing native start ends the share and keeps %s as the error', async (_name, failure, text) => {
    const kit = setup({
      nativeMediaHost: true,
      invoke: (command) => (command === 'native_screen_start' ? Promise.reject(failure) : Promise.resolve(null)),
    });
    await kit.share.startShare('1080p', false);
    kit.share.handle(ROOM, 'bob', { t: 'accept', kind: 'screen' });
    await vi.advanceTimersByTimeAsync(0);
    expect(kit.sentTypes()).toEqual(['ring', 'end:presenter']);
    expect(kit.share.state).toMatchObject({ presentingPhase: 'idle', nativeScreen: false, error: text });
  });
});

describe('redraws', () => {
  it('every change notifies the host and the own listeners with a new snapshot', async () => {
    const kit = setup();
    const listener = vi.fn();
    kit.share.subscribe(listener);
    const before = kit.share.snapshot();
    await kit.share.startShare('1080p', false);
    expect(listener).toHaveBeenCalled();
    expect(kit.host.notify).toHaveBeenCalled();
    expect(kit.share.snapshot()).not.toBe(before);
    expect(kit.share.snapshot().localStream).toBe(kit.share.localStream);
  });
});

// The stand-ins above are plain; keep them honest about what a capture gives.
it('a fake capture is one live video track', () => {
  expect(screenStream().getTracks().map((t) => [t.kind, t.readyState])).toEqual([['video', 'live']]);
});
