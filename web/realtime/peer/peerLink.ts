// One WebRTC peer connection between the own client and a friend, for a voice call or a screen
// share. Signaling goes out through `send`; remote candidates that come before the remote
// description wait in a queue, because signaling messages are handled without waiting for the
// previous one and the "ice" after an "offer" often arrives while the offer is still applied.
import type { MediaKind, Pair, PeerEvents, PeerLink, SignalMessage } from '../types';

export interface PeerLinkOptions {
  readonly pair: Pair;
  readonly kind: MediaKind;
  readonly events: PeerEvents;
  readonly send: (room: string, recipient: string, message: SignalMessage) => void;
  readonly iceServers: RTCIceServer[];
  /** For tests: the connection and stream constructors. */
  readonly createConnection?: (config: RTCConfiguration) => RTCPeerConnection;
  readonly createStream?: () => MediaStream;
}

function description(value: RTCSessionDescriptionInit | null): { type: string; sdp: string } {
  return { type: value?.type ?? '', sdp: value?.sdp ?? '' };
}

export class WebRtcPeerLink implements PeerLink {
  readonly kind: MediaKind;
  private isClosed = false;
  private remoteKnown = false;
  private flushing = false;
  private readonly queued: RTCIceCandidateInit[] = [];
  private ownRemoteStream: MediaStream | null = null;
  private readonly connection: RTCPeerConnection;

  constructor(private readonly options: PeerLinkOptions) {
    this.kind = options.kind;
    const create = options.createConnection ?? ((config: RTCConfiguration) => new RTCPeerConnection(config));
    this.connection = create({ iceServers: options.iceServers });
    this.connection.onicecandidate = (event) => {
      if (!event.candidate || this.isClosed) return;
      this.signal({ t: 'ice', kind: this.kind, candidate: event.candidate.toJSON() });
    };
    this.connection.onconnectionstatechange = () => {
      options.events.onState(this.connection.connectionState);
    };
    this.connection.ontrack = (event) => {
      const stream = event.streams[0];
      if (stream) {
        options.events.onStream(stream);
        return;
      }
      this.ownRemoteStream ??= (options.createStream ?? (() => new MediaStream()))();
      this.ownRemoteStream.addTrack(event.track);
      options.events.onStream(this.ownRemoteStream);
    };
  }

  get closed(): boolean {
    return this.isClosed;
  }

  async addStream(stream: MediaStream, videoBitrateCap?: number): Promise<void> {
    for (const track of stream.getTracks()) {
      const sender = this.connection.addTrack(track, stream);
      if (videoBitrateCap !== undefined && track.kind === 'video') await this.capBitrate(sender, videoBitrateCap);
    }
  }

  private async capBitrate(sender: RTCRtpSender, cap: number): Promise<void> {
    try {
      const parameters = sender.getParameters();
      if (!parameters.encodings || parameters.encodings.length === 0) parameters.encodings = [{}];
      const first = parameters.encodings[0];
      if (first) first.maxBitrate = cap;
      await sender.setParameters(parameters);
    } catch (error) {
      console.warn('[P2P] could not cap the video bit rate', error);
    }
  }

  async makeOffer(receiveVideo: boolean): Promise<void> {
    const offer = await this.connection.createOffer({ offerToReceiveAudio: true, offerToReceiveVideo: receiveVideo });
    await this.connection.setLocalDescription(offer);
    this.signal({ t: 'offer', kind: this.kind, sdp: description(this.connection.localDescription ?? offer) });
  }

  async acceptOffer(sdp: RTCSessionDescriptionInit): Promise<void> {
    await this.connection.setRemoteDescription(sdp);
    await this.remoteSideKnown();
    const answer = await this.connection.createAnswer();
    await this.connection.setLocalDescription(answer);
    this.signal({ t: 'answer', kind: this.kind, sdp: description(this.connection.localDescription ?? answer) });
  }

  async takeAnswer(sdp: RTCSessionDescriptionInit): Promise<void> {
    await this.connection.setRemoteDescription(sdp);
    await this.remoteSideKnown();
  }

  async addRemoteCandidate(candidate: RTCIceCandidateInit): Promise<void> {
    // While the queue drains, later candidates join its end so the arrival order holds.
    if (!this.remoteKnown || this.flushing) {
      this.queued.push(candidate);
      return;
    }
    await this.addIgnoringFailure(candidate);
  }

  close(): void {
    if (this.isClosed) return;
    this.isClosed = true;
    this.queued.length = 0;
    for (const sender of this.connection.getSenders()) sender.track?.stop();
    this.connection.close();
  }

  private async remoteSideKnown(): Promise<void> {
    this.remoteKnown = true;
    if (this.flushing) return;
    this.flushing = true;
    try {
      for (let next = this.queued.shift(); next !== undefined && !this.isClosed; next = this.queued.shift()) {
        await this.addIgnoringFailure(next);
      }
    } finally {
      this.flushing = false;
    }
  }

  private async addIgnoringFailure(candidate: RTCIceCandidateInit): Promise<void> {
    if (this.isClosed) return;
    try {
      await this.connection.addIceCandidate(candidate);
    } catch {
      // A candidate the connection cannot use is simply one path fewer.
    }
  }

  private signal(message: SignalMessage): void {
    if (this.isClosed) return;
    const { room, peer } = this.options.pair;
    this.options.send(room, peer, message);
  }
}
