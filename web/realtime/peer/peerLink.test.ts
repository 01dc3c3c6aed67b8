// The wrapper against a stand-in RTCPeerConnection: Node has no WebRTC. The stand-in keeps the
// calls in order and lets each step be held or failed, which a real connection cannot be made to
// do on demand.
import { describe, expect, it, vi } from 'vitest';
import { fakeStream, fakeTrack, type FakeTrack } from '../controller/testDoubles';
import type { PeerEvents, SignalMessage } from '../types';
import { WebRtcPeerLink } from './peerLink';

interface Deferred {
  resolve(): void;
  promise: Promise<void>;
}

function deferred(): Deferred {
  let resolve = () => {};
  const promise = new Promise<void>((r) => (resolve = r));
  return { resolve, promise };
}

class FakeSender {
  parameters: { encodings?: RTCRtpEncodingParameters[] };
  readonly set: unknown[] = [];
  failSet = false;
  constructor(
    readonly track: FakeTrack,
    encodings: RTCRtpEncodingParameters[] | undefined,
  ) {
    this.parameters = { encodings };
  }
  getParameters() {
    return structuredClone(this.parameters);
  }
  async setParameters(parameters: unknown) {
    if (this.failSet) throw new Error('setParameters refused');
    this.set.push(parameters);
  }
}

class FakeConnection {
  readonly log: string[] = [];
  readonly senders: FakeSender[] = [];
  closeCount = 0;
  connectionState: RTCPeerConnectionState = 'new';
  senderEncodings: RTCRtpEncodingParameters[] | undefined = [];
  holdRemote: Deferred | null = null;
  failingCandidates = new Set<string>();
  localDescription: RTCSessionDescriptionInit | null = null;
  onicecandidate: ((event: { candidate: { toJSON(): unknown } | null }) => void) | null = null;
  onconnectionstatechange: (() => void) | null = null;
  ontrack: ((event: { track: FakeTrack; streams: MediaStream[] }) => void) | null = null;

  constructor(readonly config: RTCConfiguration) {}

  addTrack(track: FakeTrack) {
    const sender = new FakeSender(track, this.senderEncodings ? [...this.senderEncodings] : undefined);
    this.senders.push(sender);
    this.log.push(`addTrack:${track.kind}`);
    return sender;
  }
  getSenders() {
    return this.senders;
  }
  async createOffer(options: unknown) {
    this.log.push(`createOffer:${JSON.stringify(options)}`);
    return { type: 'offer' as const, sdp: 'local-offer' };
  }
  async createAnswer() {
    this.log.push('createAnswer');
    return { type: 'answer' as const, sdp: 'local-answer' };
  }
  async setLocalDescription(description: RTCSessionDescriptionInit) {
    this.localDescription = description;
    this.log.push(`setLocal:${description.type}`);
  }
  async setRemoteDescription(description: RTCSessionDescriptionInit) {
    this.log.push(`setRemote:${description.type}`);
    if (this.holdRemote) await this.holdRemote.promise;
  }
  async addIceCandidate(candidate: RTCIceCandidateInit) {
    this.log.push(`addIce:${candidate.candidate}`);
    if (this.failingCandidates.has(candidate.candidate ?? '')) throw new Error('bad candidate');
  }
  close() {
    this.closeCount++;
    this.log.push('close');
  }
}

function setup(kind: 'voice' | 'screen' = 'voice') {
  const sent: Array<{ room: string; recipient: string; message: SignalMessage }> = [];
  const events = { onStream: vi.fn<PeerEvents['onStream']>(), onState: vi.fn<PeerEvents['onState']>() };
  let connection: FakeConnection | undefined;
  const createdStreams: Array<MediaStream & { tracks: FakeTrack[] }> = [];
  const link = new WebRtcPeerLink({
    pair: { room: 'dm-alice-bob', peer: 'bob' },
    kind,
    events,
    send: (room, recipient, message) => sent.push({ room, recipient, message }),
    iceServers: [],
    createConnection: (config) => {
      connection = new FakeConnection(config);
      return connection as unknown as RTCPeerConnection;
    },
    createStream: () => {
      const stream = fakeStream();
      createdStreams.push(stream);
      return stream;
    },
  });
  return { link, sent, events, pc: connection as FakeConnection, createdStreams };
}

const candidate = (name: string): RTCIceCandidateInit => ({ candidate: name, sdpMid: '0', sdpMLineIndex: 0 });

describe('WebRtcPeerLink', () => {
  it('is created with the ICE servers given and sends each local candidate at once with its kind', () => {
    const { pc, sent } = setup('screen');
    expect(pc.config).toEqual({ iceServers: [] });
    pc.onicecandidate?.({ candidate: { toJSON: () => ({ candidate: 'c1', sdpMid: '0', sdpMLineIndex: 0, usernameFragment: 'u' }) } });
    pc.onicecandidate?.({ candidate: null }); // the end of gathering sends nothing
    expect(sent).toEqual([
      {
        room: 'dm-alice-bob',
        recipient: 'bob',
        message: { t: 'ice', kind: 'screen', candidate: { candidate: 'c1', sdpMid: '0', sdpMLineIndex: 0, usernameFragment: 'u' } },
      },
    ]);
  });

  it('makes an offer that receives audio and, as told, video, and sends it with its kind', async () => {
    const { link, pc, sent } = setup('voice');
    await link.makeOffer(false);
    expect(pc.log).toEqual(['createOffer:{"offerToReceiveAudio":true,"offerToReceiveVideo":false}', 'setLocal:offer']);
    expect(sent.map((s) => s.message)).toEqual([{ t: 'offer', kind: 'voice', sdp: { type: 'offer', sdp: 'local-offer' } }]);
  });

  it('queues remote candidates until the remote description is set, then adds them in order, ignoring failures', async () => {
    const { link, pc, sent } = setup('voice');
    await link.addRemoteCandidate(candidate('c1'));
    await link.addRemoteCandidate(candidate('bad'));
    pc.failingCandidates.add('bad');
    pc.holdRemote = deferred();
    const accepting = link.acceptOffer({ type: 'offer', sdp: 'remote-offer' });
    // Arrives while the offer is still being applied: queued behind the others.
    await link.addRemoteCandidate(candidate('c3'));
    expect(pc.log).toEqual(['setRemote:offer']);
    pc.holdRemote.resolve();
    await accepting;
    await link.addRemoteCandidate(candidate('c4'));
    expect(pc.log).toEqual([
      'setRemote:offer',
      'addIce:c1',
      'addIce:bad',
      'addIce:c3',
      'createAnswer',
      'setLocal:answer',
      'addIce:c4',
    ]);
    expect(sent.map((s) => s.message)).toEqual([{ t: 'answer', kind: 'voice', sdp: { type: 'answer', sdp: 'local-answer' } }]);
  });

  it('taking an answer also releases the queued candidates', async () => {
    const { link, pc } = setup();
    await link.addRemoteCandidate(candidate('c1'));
    await link.takeAnswer({ type: 'answer', sdp: 'remote-answer' });
    expect(pc.log).toEqual(['setRemote:answer', 'addIce:c1']);
  });

  it('hands on a track with its stream, and gathers tracks without one into its own stream', () => {
    const { pc, events, createdStreams } = setup();
    const own = fakeStream(fakeTrack('video'));
    pc.ontrack?.({ track: fakeTrack('video'), streams: [own] });
    const loose1 = fakeTrack('audio');
    const loose2 = fakeTrack('video');
    pc.ontrack?.({ track: loose1, streams: [] });
    pc.ontrack?.({ track: loose2, streams: [] });
    expect(createdStreams).toHaveLength(1);
    expect(createdStreams[0]?.tracks).toEqual([loose1, loose2]);
    expect(events.onStream.mock.calls.map((c) => c[0])).toEqual([own, createdStreams[0], createdStreams[0]]);
  });

  it('reports connection states to its owner', () => {
    const { pc, events } = setup();
    pc.connectionState = 'connected';
    pc.onconnectionstatechange?.();
    pc.connectionState = 'failed';
    pc.onconnectionstatechange?.();
    expect(events.onState.mock.calls).toEqual([['connected'], ['failed']]);
  });

  it.each([
    { case: 'an empty encoding list', encodings: [] as RTCRtpEncodingParameters[], expected: [{ maxBitrate: 2_500_000 }] },
    { case: 'no encoding list', encodings: undefined, expected: [{ maxBitrate: 2_500_000 }] },
    {
      case: 'two encodings',
      encodings: [{ active: true }, { active: true }],
      expected: [{ active: true, maxBitrate: 2_500_000 }, { active: true }],
    },
  ])('caps the first encoding of each video sender, given $case', async ({ encodings, expected }) => {
    const { link, pc } = setup('screen');
    pc.senderEncodings = encodings;
    await link.addStream(fakeStream(fakeTrack('audio'), fakeTrack('video')), 2_500_000);
    expect(pc.log).toEqual(['addTrack:audio', 'addTrack:video']);
    expect(pc.senders[0]?.set).toEqual([]);
    expect(pc.senders[1]?.set).toEqual([{ encodings: expected }]);
  });

  it('only logs a cap that cannot be set, and sets none without a cap', async () => {
    const { link, pc } = setup('screen');
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const original = pc.addTrack.bind(pc);
    pc.addTrack = (track) => {
      const sender = original(track);
      sender.failSet = true;
      return sender;
    };
    await expect(link.addStream(fakeStream(fakeTrack('video')), 1_000_000)).resolves.toBeUndefined();
    expect(warn.mock.calls[0]?.[0]).toMatch(/^\[P2P\] /);
    await link.addStream(fakeStream(fakeTrack('video')));
    expect(pc.senders[1]?.set).toEqual([]);
    warn.mockRestore();
  });

  it('closes once: every sender track stopped, then the connection closed; late candidates go nowhere', async () => {
    const { link, pc, sent } = setup();
    const audio = fakeTrack('audio');
    await link.addStream(fakeStream(audio));
    link.close();
    link.close();
    expect(link.closed).toBe(true);
    expect(audio.stopped).toBe(true);
    expect(pc.closeCount).toBe(1);
    pc.onicecandidate?.({ candidate: { toJSON: () => ({ candidate: 'late' }) } });
    await link.addRemoteCandidate(candidate('late'));
    expect(sent).toEqual([]);
    expect(pc.log).not.toContain('addIce:late');
  });
});
