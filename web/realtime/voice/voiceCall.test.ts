import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakePeerLink, FakePlatform, recordingSounds } from '../controller/testDoubles';
import { DEFAULT_VOICE_SETTINGS, type Pair, type RealtimeHost, type SignalMessage, type ToastRequest, type VoiceSettings } from '../types';
import { VoiceCall } from './voiceCall';
import { VoiceCallError } from './voiceTexts';

const ROOM = 'dm-alice-bob';
const CAROL_ROOM = 'dm-alice-carol';
const S = DEFAULT_VOICE_SETTINGS;

interface Options {
  webrtc?: boolean;
  native?: boolean;
  leader?: string;
  /** A step every new peer link fails. */
  linkFailing?: string;
}

function harness(options: Options = {}) {
  const platform = new FakePlatform(options.webrtc ?? !options.native, options.native ?? false);
  const sent: Array<{ room: string; recipient: string; message: SignalMessage }> = [];
  let pair: Pair = { room: ROOM, peer: 'bob' };
  const links: FakePeerLink[] = [];
  const toasts: ToastRequest[] = [];
  const sounds = recordingSounds();
  const forgetGameInvitation = vi.fn();
  const notify = vi.fn();
  const leader = { name: options.leader ?? '' };
  const host: RealtimeHost = {
    me: 'alice',
    platform,
    sounds,
    send: (room, recipient, message) => sent.push({ room, recipient, message }),
    currentPair: () => pair,
    setCurrentPair: (next) => (pair = next),
    callLeader: () => leader.name,
    openPeer: (p, kind, events) => {
      if (!platform.webrtc) throw new Error('WebRTC is not available in this window.');
      const link = new FakePeerLink(p, kind, events, host.send);
      if (options.linkFailing) link.failing.add(options.linkFailing);
      links.push(link);
      return link;
    },
    forgetGameInvitation,
    toast: (request) => toasts.push(request),
    notify,
  };
  const output = { play: vi.fn<(s: MediaStream) => void>(), setSpeaker: vi.fn<(id: string) => void>(), stop: vi.fn() };
  const call = new VoiceCall(host, { audioOutput: output });
  return {
    call,
    platform,
    sent,
    links,
    toasts,
    sounds,
    output,
    leader,
    forgetGameInvitation,
    pair: () => pair,
    setPair: (next: Pair) => (pair = next),
    /** What went out since the last look, as "recipient:t". */
    takeSent(): string[] {
      return sent.splice(0).map((s) => `${s.recipient}:${s.message.t}`);
    },
    link(n = 0): FakePeerLink {
      const link = links[n];
      if (!link) throw new Error(`no link ${n}`);
      return link;
    },
  };
}
type Harness = ReturnType<typeof harness>;

const flush = () => vi.advanceTimersByTimeAsync(0);
const voice = (t: string, extra: Record<string, unknown> = {}): SignalMessage => ({ t, kind: 'voice', ...extra });
const OFFER = voice('offer', { sdp: { type: 'offer', sdp: 'v=0 offer' } });

const reach: Record<'idle' | 'ringing-out' | 'ringing-in' | 'connecting' | 'active', (h: Harness) => Promise<void>> = {
  idle: async () => {},
  'ringing-out': async (h) => {
    await h.call.startCall(S);
  },
  'ringing-in': async (h) => {
    h.call.handleRing(ROOM, 'bob');
  },
  connecting: async (h) => {
    await h.call.startCall(S);
    h.call.handle(voice('accept'));
    await flush();
  },
  active: async (h) => {
    await reach.connecting(h);
    h.link().events.onState('connected');
  },
};

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('VoiceCall state table', () => {
  const rows: Array<{
    from: keyof typeof reach;
    event: string;
    act: (h: Harness) => unknown;
    phase: string;
    peer?: string;
    sends: string[];
    error?: string;
  }> = [
    { from: 'idle', event: 'start call, microphone granted', act: (h) => h.call.startCall(S), phase: 'ringing-out', peer: 'bob', sends: ['bob:ring'] },
    { from: 'idle', event: 'ring received', act: (h) => h.call.handleRing(ROOM, 'bob'), phase: 'ringing-in', peer: 'bob', sends: [] },
    ...(['ringing-out', 'ringing-in', 'connecting'] as const).map((from) => ({
      from,
      event: 'ring received from another friend',
      act: (h: Harness) => h.call.handleRing(CAROL_ROOM, 'carol'),
      phase: 'ringing-in',
      peer: 'carol',
      sends: [],
    })),
    { from: 'active', event: 'ring received from the current peer', act: (h) => h.call.handleRing(ROOM, 'bob'), phase: 'ringing-in', peer: 'bob', sends: [] },
    { from: 'active', event: 'ring received from someone else', act: (h) => h.call.handleRing(CAROL_ROOM, 'carol'), phase: 'active', peer: 'bob', sends: ['carol:reject'] },
    { from: 'ringing-out', event: 'accept received', act: (h) => h.call.handle(voice('accept')), phase: 'connecting', peer: 'bob', sends: ['bob:offer'] },
    { from: 'ringing-out', event: 'local End', act: (h) => h.call.cancel(), phase: 'idle', sends: ['bob:cancel', 'bob:end'] },
    { from: 'ringing-out', event: '30 s without answer', act: () => vi.advanceTimersByTimeAsync(30_000), phase: 'idle', sends: ['bob:cancel', 'bob:end'] },
    { from: 'ringing-in', event: 'local accept, microphone granted', act: (h) => h.call.accept(S), phase: 'connecting', peer: 'bob', sends: ['bob:accept'] },
    {
      from: 'ringing-in',
      event: 'local accept, microphone failed',
      act: async (h) => {
        h.platform.micError = { name: 'NotAllowedError' };
        await h.call.accept(S).catch(() => undefined);
      },
      phase: 'idle',
      sends: ['bob:reject'],
    },
    { from: 'ringing-in', event: 'local decline', act: (h) => h.call.reject(), phase: 'idle', sends: ['bob:reject', 'bob:end'] },
    { from: 'connecting', event: 'connection connected', act: (h) => h.link().events.onState('connected'), phase: 'active', peer: 'bob', sends: [] },
    {
      from: 'connecting',
      event: '25 s passed',
      act: () => vi.advanceTimersByTimeAsync(25_000),
      phase: 'idle',
      sends: ['bob:end'],
      error: "Couldn't connect the call.",
    },
    ...(['connecting', 'active'] as const).map((from) => ({
      from,
      event: 'connection failed',
      act: (h: Harness) => h.link().events.onState('failed'),
      phase: 'idle',
      sends: ['bob:end'],
      error: "Couldn't connect the call.",
    })),
    ...(['ringing-out', 'ringing-in', 'connecting', 'active'] as const).map((from) => ({
      from,
      event: 'local end',
      act: (h: Harness) => h.call.endCall(),
      phase: 'idle',
      sends: ['bob:end'],
    })),
    ...(['ringing-out', 'ringing-in', 'connecting', 'active'] as const).flatMap((from) =>
      ['reject', 'cancel', 'end'].map((t) => ({
        from,
        event: `${t} received`,
        act: (h: Harness) => h.call.handle(voice(t)),
        phase: 'idle',
        sends: [],
      })),
    ),
  ];

  it.each(rows)('$from + $event -> $phase', async ({ from, act, phase, peer, sends, error }) => {
    const h = harness();
    await reach[from](h);
    h.takeSent();
    await act(h);
    await flush();
    expect(h.call.state.phase).toBe(phase);
    if (peer !== undefined) expect(h.call.state.peer).toBe(peer);
    expect(h.takeSent()).toEqual(sends);
    expect(h.call.state.error).toBe(error);
    if (phase === 'idle') {
      expect(h.platform.allMicrophonesStopped()).toBe(true);
      expect(h.call.localStream).toBeNull();
      expect(h.links.every((l) => l.closed)).toBe(true);
    }
  });

  it('a ring that replaces an outgoing call moves the current pair and tells the old friend nothing', async () => {
    const h = harness();
    await h.call.startCall(S);
    h.takeSent();
    h.call.handleRing(CAROL_ROOM, 'carol');
    expect(h.pair()).toEqual({ room: CAROL_ROOM, peer: 'carol' });
    expect(h.takeSent()).toEqual([]);
    expect(h.platform.allMicrophonesStopped()).toBe(true);
  });

  it('the 30 s ring-out ends with its toast; an answer in time keeps the call', async () => {
    const h = harness();
    await h.call.startCall(S);
    await vi.advanceTimersByTimeAsync(29_999);
    expect(h.call.state.phase).toBe('ringing-out');
    await vi.advanceTimersByTimeAsync(1);
    expect(h.toasts).toEqual([{ text: 'No answer after 30 seconds. Call ended.' }]);

    const answered = harness();
    await answered.call.startCall(S);
    await vi.advanceTimersByTimeAsync(10_000);
    answered.call.handle(voice('accept'));
    answered.link().events.onState('connected');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(answered.call.state.phase).toBe('active');
    expect(answered.toasts).toEqual([]);
  });

  it('shows a state error once as an error toast', async () => {
    const h = harness();
    await reach.connecting(h);
    await vi.advanceTimersByTimeAsync(25_000);
    expect(h.toasts).toEqual([{ text: "Couldn't connect the call.", level: 'error' }]);
  });
});

describe('VoiceCall offer rule', () => {
  // Who makes the WebRTC offer: the leader when one is set, else the caller; a leader who is
  // neither friend means nobody, and the connect timer ends the call.
  it.each([
    { side: 'caller', leader: '', offers: true },
    { side: 'caller', leader: 'alice', offers: true },
    { side: 'caller', leader: 'bob', offers: false },
    { side: 'caller', leader: 'carol', offers: false },
    { side: 'callee', leader: '', offers: false },
    { side: 'callee', leader: 'alice', offers: true },
    { side: 'callee', leader: 'bob', offers: false },
  ])('alice as $side with leader "$leader" offers: $offers', async ({ side, leader, offers }) => {
    const h = harness({ leader });
    if (side === 'caller') {
      await h.call.startCall(S);
      h.takeSent();
      h.call.handle(voice('accept'));
    } else {
      h.call.handleRing(ROOM, 'bob');
      await h.call.accept(S);
    }
    await flush();
    expect(h.takeSent()).toEqual(side === 'caller' ? (offers ? ['bob:offer'] : []) : offers ? ['bob:accept', 'bob:offer'] : ['bob:accept']);
    expect(h.links.map((l) => l.steps)).toEqual(offers ? [['addStream', 'makeOffer:false']] : []);
  });

  it('the answering side opens its connection on the offer, only while connecting', async () => {
    const h = harness();
    h.call.handleRing(ROOM, 'bob');
    h.call.handle(OFFER); // ringing: ignored
    expect(h.links).toEqual([]);
    await h.call.accept(S);
    h.call.handle(voice('ice', { candidate: { candidate: 'early' } })); // no connection yet: dropped
    h.call.handle(OFFER);
    h.call.handle(voice('ice', { candidate: { candidate: 'c1', sdpMid: '0', sdpMLineIndex: 0 } }));
    await flush();
    expect(h.link().steps).toEqual(['addStream', 'acceptOffer:offer']);
    expect(h.link().candidates).toEqual([{ candidate: 'c1', sdpMid: '0', sdpMLineIndex: 0, usernameFragment: null }]);
    h.link().events.onState('connected');
    h.call.handle(OFFER); // active: ignored
    expect(h.links).toHaveLength(1);
  });

  it.each([
    ['making the offer', 'makeOffer:false'],
    ['adding the microphone', 'addStream'],
  ])('a failure while %s closes the connection and ends the call without a text', async (_case, step) => {
    const h = harness({ linkFailing: step });
    await h.call.startCall(S);
    h.takeSent();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    h.call.handle(voice('accept'));
    await flush();
    warn.mockRestore();
    expect(h.call.state.phase).toBe('idle');
    expect(h.call.state.error).toBeUndefined();
    expect(h.takeSent()).toEqual(['bob:end']);
    expect(h.link().closed).toBe(true);
    expect(h.platform.allMicrophonesStopped()).toBe(true);
  });
});

describe('VoiceCall bad input', () => {
  it.each([
    ['offer without sdp', voice('offer')],
    ['offer with sdp a text', voice('offer', { sdp: 'v=0' })],
    ['offer whose sdp says answer', voice('offer', { sdp: { type: 'answer', sdp: 'x' } })],
    ['answer with a numeric sdp', voice('answer', { sdp: { type: 'answer', sdp: 5 } })],
    ['ice without candidate', voice('ice')],
    ['ice with a numeric sdpMid', voice('ice', { candidate: { candidate: 'c', sdpMid: 3 } })],
    ['an unknown type', voice('hello')],
  ])('%s changes nothing and throws nothing', async (_case, message) => {
    const h = harness();
    await reach.connecting(h);
    const before = h.call.state;
    const link = h.link();
    expect(() => h.call.handle(message)).not.toThrow();
    await flush();
    expect(h.call.state).toBe(before);
    expect(h.links).toEqual([link]);
    expect(link.candidates).toEqual([]);
    expect(link.steps).toEqual(['addStream', 'makeOffer:false']);
  });
});

describe('VoiceCall while idle', () => {
  it.each(['accept', 'offer', 'answer', 'ice', 'reject', 'cancel', 'end'])('"%s" from the friend changes nothing and sends nothing', (t) => {
    const h = harness();
    h.call.handle(voice(t, { sdp: { type: t, sdp: 'v=0' }, candidate: { candidate: 'c' } }));
    expect(h.call.state).toEqual({ phase: 'idle', peer: '', nativeVoice: false, nativeState: '', micLevel: 0, incomingLevel: 0 });
    expect(h.links).toEqual([]);
    expect(h.sent).toEqual([]);
    expect(h.platform.constraints).toEqual([]);
  });
});

describe('VoiceCall microphone', () => {
  it.each([
    [{ ...S }, { echoCancellation: true, noiseSuppression: true, autoGainControl: false }],
    [
      { ...S, voiceIsolation: false, noiseSuppression: false, echoCancellation: false, autoGainControl: true, micDeviceId: 'usb-1' },
      { echoCancellation: false, noiseSuppression: false, autoGainControl: true, deviceId: { exact: 'usb-1' } },
    ],
    [{ ...S, voiceIsolation: true, noiseSuppression: false }, { echoCancellation: true, noiseSuppression: true, autoGainControl: false }],
    [{ ...S, voiceIsolation: false, noiseSuppression: true }, { echoCancellation: true, noiseSuppression: true, autoGainControl: false }],
  ] as Array<[VoiceSettings, MediaTrackConstraints]>)('settings %o ask for %o and no video', async (settings, audio) => {
    const h = harness();
    await h.call.startCall(settings);
    expect(h.platform.constraints).toEqual([{ audio, video: false }]);
  });

  it('a blocked microphone fails the start with its text and "Auto Fix", and sends nothing', async () => {
    const h = harness();
    h.platform.micError = { name: 'NotAllowedError' };
    const failure = await h.call.startCall(S).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(VoiceCallError);
    expect((failure as VoiceCallError).message).toBe('Microphone permission is blocked. Allow it and try again.');
    expect((failure as VoiceCallError).autoFix).toBe('mic');
    expect(h.sent).toEqual([]);
    expect(h.call.state.phase).toBe('idle');
  });

  it('does nothing without a current pair', async () => {
    const h = harness();
    h.setPair({ room: '', peer: '' });
    await h.call.startCall(S);
    expect(h.platform.constraints).toEqual([]);
    expect(h.sent).toEqual([]);
  });

  it('a call that ended while the microphone prompt was open leaves no microphone behind', async () => {
    const h = harness();
    h.call.handleRing(ROOM, 'bob');
    let grant: () => void = () => {};
    const getUserMedia = h.platform.getUserMedia.bind(h.platform);
    h.platform.getUserMedia = (c) => new Promise((resolve) => (grant = () => resolve(getUserMedia(c))));
    const accepting = h.call.accept(S);
    h.call.handle(voice('cancel'));
    grant();
    await accepting;
    expect(h.call.state.phase).toBe('idle');
    expect(h.platform.microphones).toHaveLength(1);
    expect(h.platform.allMicrophonesStopped()).toBe(true);
    expect(h.takeSent()).toEqual([]);
  });

  it('mute disables every microphone track; a new call starts unmuted', async () => {
    const h = harness();
    await reach.active(h);
    h.call.toggleMute();
    expect(h.call.muted).toBe(true);
    expect(h.platform.microphones[0]?.tracks.map((t) => t.enabled)).toEqual([false]);
    h.call.toggleMute();
    expect(h.platform.microphones[0]?.tracks.map((t) => t.enabled)).toEqual([true]);
    h.call.toggleMute();
    h.call.endCall();
    await h.call.startCall(S);
    expect(h.call.muted).toBe(false);
    expect(h.platform.microphones[1]?.tracks.map((t) => t.enabled)).toEqual([true]);
  });

  it('new settings reach the live track and the speaker while in a call', async () => {
    const h = harness();
    await reach.active(h);
    h.call.applySettings({ ...S, autoGainControl: true, speakerDeviceId: 'hdmi' });
    expect(h.platform.microphones[0]?.tracks[0]?.constraints).toEqual([{ echoCancellation: true, noiseSuppression: true, autoGainControl: true }]);
    expect(h.output.setSpeaker).toHaveBeenLastCalledWith('hdmi');
  });

  it('plays the remote stream through the audio output and stops it when the call ends', async () => {
    const h = harness();
    await reach.active(h);
    const remote = {} as MediaStream;
    h.link().events.onStream(remote);
    expect(h.output.play).toHaveBeenCalledWith(remote);
    expect(h.call.remoteStream).toBe(remote);
    h.call.endCall();
    expect(h.output.stop).toHaveBeenCalled();
    expect(h.call.remoteStream).toBeNull();
  });

  it('a call ending forgets a pending game invitation', async () => {
    const h = harness();
    await reach.active(h);
    h.call.handle(voice('end'));
    expect(h.forgetGameInvitation).toHaveBeenCalled();
  });
});

describe('VoiceCall sounds', () => {
  it('ringtone while ringing, answer tone on active, end tone when an answered call ends', async () => {
    const h = harness();
    await h.call.startCall(S);
    expect(h.sounds.ringtone.mock.calls).toEqual([[true]]);
    h.call.handle(voice('accept'));
    expect(h.sounds.ringtone.mock.calls).toEqual([[true], [false]]);
    await flush();
    h.link().events.onState('connected');
    expect(h.sounds.answerTone).toHaveBeenCalledTimes(1);
    h.call.endCall();
    expect(h.sounds.endTone).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['ringing-out', 0],
    ['ringing-in', 0],
    ['connecting', 1],
    ['active', 1],
  ] as const)('ending from %s plays the end tone %i times', async (from, times) => {
    const h = harness();
    await reach[from](h);
    h.call.endCall();
    expect(h.sounds.endTone).toHaveBeenCalledTimes(times);
  });

  it('sounds that throw change nothing in the call: it rings, connects and ends as without them', async () => {
    const h = harness();
    const error = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const broken = () => {
      throw new Error('no audio device for sounds');
    };
    h.sounds.ringtone.mockImplementation(broken);
    h.sounds.answerTone.mockImplementation(broken);
    h.sounds.endTone.mockImplementation(broken);
    await h.call.startCall(S);
    expect(h.takeSent()).toEqual(['bob:ring']);
    h.call.handle(voice('accept'));
    await flush();
    h.link().events.onState('connected');
    expect(h.call.state.phase).toBe('active');
    h.call.endCall();
    expect(h.takeSent()).toEqual(['bob:offer', 'bob:end']);
    expect(h.call.state.phase).toBe('idle');
    expect(h.platform.allMicrophonesStopped()).toBe(true);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(h.toasts).toEqual([]);
    error.mockRestore();
  });
});

describe('VoiceCall without WebRTC', () => {
  it('fails at once with a clear text in a webview that has neither WebRTC nor the voice engine', async () => {
    const h = harness({ webrtc: false });
    await expect(h.call.startCall(S)).rejects.toThrow('Voice calls are not available in this window: it has no WebRTC.');
    expect(h.call.state.phase).toBe('idle');
    expect(h.sent).toEqual([]);
    h.call.handleRing(ROOM, 'bob');
    await expect(h.call.accept(S)).rejects.toThrow('Voice calls are not available in this window: it has no WebRTC.');
    expect(h.takeSent()).toEqual(['bob:reject']);
    expect(h.call.state.phase).toBe('idle');
  });
});
