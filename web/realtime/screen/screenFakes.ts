// Stand-ins for what a unit test cannot have: media tracks and streams (no capture device in
// Node), the peer connection wrapper (no WebRTC in Node) and the controller's host.
import { afterEach, beforeEach, vi } from 'vitest';
import type { MediaKind, Pair, PeerEvents, PeerLink, RealtimeHost, RealtimePlatform, SignalMessage, ToastRequest } from '../types';

export class FakeTrack extends EventTarget {
  readyState: MediaStreamTrackState = 'live';
  muted = false;
  readonly applyConstraints = vi.fn(async (_constraints: MediaTrackConstraints) => undefined);
  readonly clones: FakeTrack[] = [];
  constructor(readonly kind: 'video' | 'audio') {
    super();
  }
  stop(): void {
    this.readyState = 'ended';
  }
  clone(): FakeTrack {
    const copy = new FakeTrack(this.kind);
    this.clones.push(copy);
    return copy;
  }
  /** Pictures start or stop arriving (WebRTC's receiver tracks start muted). */
  setMuted(muted: boolean): void {
    this.muted = muted;
    this.dispatchEvent(new Event(muted ? 'mute' : 'unmute'));
  }
}

export class FakeStream extends EventTarget {
  private readonly tracks: FakeTrack[];
  constructor(tracks: FakeTrack[] = []) {
    super();
    this.tracks = [...tracks];
  }
  getTracks(): FakeTrack[] {
    return [...this.tracks];
  }
  getVideoTracks(): FakeTrack[] {
    return this.tracks.filter((t) => t.kind === 'video');
  }
  getAudioTracks(): FakeTrack[] {
    return this.tracks.filter((t) => t.kind === 'audio');
  }
}

/** Each test of the calling file runs on fake timers with the fake MediaStream, undone after it. */
export function useFakeClockAndStreams(): void {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.stubGlobal('MediaStream', FakeStream);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });
}

export function screenStream(audio = false): FakeStream {
  return new FakeStream(audio ? [new FakeTrack('video'), new FakeTrack('audio')] : [new FakeTrack('video')]);
}

export function asStream(stream: FakeStream): MediaStream {
  return stream as unknown as MediaStream;
}

export class FakeLink implements PeerLink {
  closed = false;
  readonly added: { stream: MediaStream; cap: number | undefined }[] = [];
  readonly offers: boolean[] = [];
  readonly acceptedOffers: RTCSessionDescriptionInit[] = [];
  readonly answers: RTCSessionDescriptionInit[] = [];
  readonly candidates: RTCIceCandidateInit[] = [];
  failOffer = false;
  failAccept = false;
  constructor(
    readonly pair: Pair,
    readonly kind: MediaKind,
    readonly events: PeerEvents,
  ) {}
  async addStream(stream: MediaStream, cap?: number): Promise<void> {
    this.added.push({ stream, cap });
  }
  async makeOffer(receiveVideo: boolean): Promise<void> {
    if (this.failOffer) throw new Error('createOffer failed');
    this.offers.push(receiveVideo);
  }
  async acceptOffer(sdp: RTCSessionDescriptionInit): Promise<void> {
    if (this.failAccept) throw new Error('setRemoteDescription failed');
    this.acceptedOffers.push(sdp);
  }
  async takeAnswer(sdp: RTCSessionDescriptionInit): Promise<void> {
    this.answers.push(sdp);
  }
  async addRemoteCandidate(candidate: RTCIceCandidateInit): Promise<void> {
    this.candidates.push(candidate);
  }
  close(): void {
    this.closed = true;
  }
}

export interface Sent {
  readonly room: string;
  readonly to: string;
  readonly message: SignalMessage;
}

export interface FakeHostOptions {
  webrtc?: boolean;
  nativeMediaHost?: boolean;
  capture?: () => Promise<MediaStream>;
  invoke?: (command: string, args: Record<string, unknown>) => Promise<unknown>;
}

export function fakeHost(me = 'ann', pair: Pair = { room: 'r-ann-bob', peer: 'bob' }, options: FakeHostOptions = {}) {
  const sent: Sent[] = [];
  const toasts: ToastRequest[] = [];
  const links: FakeLink[] = [];
  const invoked: { command: string; args: Record<string, unknown> }[] = [];
  let current = pair;
  const getDisplayMedia = vi.fn<(o: DisplayMediaStreamOptions) => Promise<MediaStream>>(options.capture ?? (async () => asStream(screenStream())));
  const platform: RealtimePlatform = {
    webrtc: options.webrtc ?? true,
    nativeMediaHost: options.nativeMediaHost ?? false,
    getUserMedia: async () => {
      throw new Error('no microphone here');
    },
    getDisplayMedia: (o) => getDisplayMedia(o),
    invoke: async <T,>(command: string, args: Record<string, unknown>) => {
      invoked.push({ command, args });
      return (await (options.invoke?.(command, args) ?? Promise.resolve(null))) as T;
    },
    onNativeEvent: () => () => undefined,
  };
  const host: RealtimeHost = {
    me,
    platform,
    sounds: { ringtone: () => undefined, answerTone: () => undefined, endTone: () => undefined },
    send: (room, to, message) => void sent.push({ room, to, message }),
    currentPair: () => current,
    setCurrentPair: (p) => void (current = p),
    callLeader: () => '',
    openPeer: (p, kind, events) => {
      if (!platform.webrtc) throw new Error('This webview has no WebRTC.');
      const link = new FakeLink(p, kind, events);
      links.push(link);
      return link;
    },
    forgetGameInvitation: () => undefined,
    toast: (request) => void toasts.push(request),
    notify: vi.fn(),
  };
  return {
    host,
    sent,
    toasts,
    links,
    invoked,
    getDisplayMedia,
    /** The `t` (and `role`) of each message sent, in order. */
    sentTypes: () => sent.map((s) => (typeof s.message.role === 'string' ? `${s.message.t}:${s.message.role}` : s.message.t)),
    setPair: (p: Pair) => void (current = p),
  };
}
