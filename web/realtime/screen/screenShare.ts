// The screen share of the realtime controller: the invitation and its answers, the WebRTC
// connection for the picture, the frame relay beside it, and the end of each side.
import type { ControlDirection, ControlPhase, PeerLink, PresentingPhase, RealtimeHost, ScreenPart, ScreenQuality, ScreenState, SignalMessage, ViewingPhase } from '../types';
import { IDLE_SCREEN } from '../types';
import { CanvasFrameSource, type FrameSource } from './frameSnapshot';
import { PresenterRelay } from './frameRelayPresenter';
import type { RelayRequest } from './frameRelayRequests';
import { type ObjectUrls, type RelayedPicture, ViewerRelay } from './frameRelayViewer';
import { DEFAULT_SCREEN_QUALITY, isScreenQuality, screenPreset } from './presets';
import { captureScreen, ScreenStartError } from './screenCapture';
import { serverRelayRequest } from './serverRelayRequest';

export type ScreenSide = 'presenter' | 'viewer';

export const NO_VIDEO_WAIT_MS = 12_000;

export const SCREEN_TEXTS = {
  connectionFailed: 'Remote screen WebRTC connection failed.',
  offerFailed: "Couldn't start remote screen WebRTC.",
  answerFailed: "Couldn't connect remote screen WebRTC.",
  nativeFailed: "Couldn't start native screen relay.",
  notPublishing: 'Remote screen fallback is not publishing frames.',
} as const;

export interface ScreenShareOptions {
  /** The relay's server requests; through `serverRequest` by default. */
  readonly request?: RelayRequest;
  /** Takes the relayed pictures; a canvas in the page by default. */
  readonly frameSource?: FrameSource;
  readonly urls?: ObjectUrls;
  readonly now?: () => number;
}

/** What the screen panel draws from; a new object on every change. */
export interface ScreenShareSnapshot {
  readonly state: ScreenState;
  /** The quality the share dialog and the live switch offer (not stored in the settings). */
  readonly chosenQuality: ScreenQuality;
  readonly localStream: MediaStream | null;
  readonly remoteStream: MediaStream | null;
  /** The partner's stream has a live video track that delivers pictures. */
  readonly liveVideo: boolean;
  readonly relayedPicture: RelayedPicture | null;
}

function sessionDescription(value: unknown): RTCSessionDescriptionInit | null {
  if (typeof value !== 'object' || value === null) return null;
  const { type, sdp } = value as { type?: unknown; sdp?: unknown };
  if (typeof type !== 'string' || typeof sdp !== 'string') return null;
  return { type: type as RTCSdpType, sdp };
}

function iceCandidate(value: unknown): RTCIceCandidateInit | null {
  if (typeof value !== 'object' || value === null) return null;
  const candidate = value as RTCIceCandidateInit;
  return typeof candidate.candidate === 'string' ? candidate : null;
}

function stopTracks(stream: MediaStream | null): void {
  for (const track of stream?.getTracks() ?? []) track.stop();
}

function hasLiveVideo(stream: MediaStream | null): boolean {
  return (stream?.getVideoTracks() ?? []).some((track) => track.readyState === 'live' && !track.muted);
}

function withoutError(state: ScreenState): ScreenState {
  const { error: _dropped, ...rest } = state;
  return rest;
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : '';
}

export class ScreenShare implements ScreenPart {
  private current: ScreenState = IDLE_SCREEN;
  private chosen: ScreenQuality = DEFAULT_SCREEN_QUALITY;
  private local: MediaStream | null = null;
  private remote: MediaStream | null = null;
  private stopWatchingRemote: () => void = () => undefined;
  /** The one screen connection, shared by both directions, and the side that opened it. */
  private slot: { link: PeerLink; side: ScreenSide } | null = null;
  private readonly presenterRelay: PresenterRelay;
  private readonly viewerRelay: ViewerRelay;
  private readonly frameSource: FrameSource;
  private noVideoTimer: ReturnType<typeof setTimeout> | undefined;
  private noVideoKey = '';
  private readonly warnedNoVideo = new Set<string>();
  private starting = false;
  /** Bumped by dispose, so a capture prompt answered afterwards is dropped. */
  private epoch = 0;
  private syncing = false;
  private readonly listeners = new Set<() => void>();
  private snap: ScreenShareSnapshot;

  constructor(
    private readonly host: RealtimeHost,
    options: ScreenShareOptions = {},
  ) {
    const request = options.request ?? serverRelayRequest();
    this.frameSource = options.frameSource ?? new CanvasFrameSource();
    this.presenterRelay = new PresenterRelay({
      request,
      source: this.frameSource,
      onPublishFailed: () => host.toast({ text: SCREEN_TEXTS.notPublishing, level: 'error' }),
    });
    this.viewerRelay = new ViewerRelay({
      request,
      ...(options.urls ? { urls: options.urls } : {}),
      ...(options.now ? { now: options.now } : {}),
      onPicture: () => {
        if (!this.syncing) this.changed();
      },
    });
    this.snap = this.buildSnapshot();
  }

  get state(): ScreenState {
    return this.current;
  }

  get localStream(): MediaStream | null {
    return this.local;
  }

  get remoteStream(): MediaStream | null {
    return this.remote;
  }

  get relayedPicture(): RelayedPicture | null {
    return this.viewerRelay.picture;
  }

  get chosenQuality(): ScreenQuality {
    return this.chosen;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  snapshot = (): ScreenShareSnapshot => this.snap;

  /** The quality the dialog and the live switch show. */
  chooseQuality(quality: ScreenQuality): void {
    if (quality === this.chosen) return;
    this.chosen = quality;
    this.changed();
  }

  // ---- presenter ----------------------------------------------------------------------------

  /**
   * Invites the current pair to see the local screen. Rejects with a ScreenStartError whose
   * message is the text to show (`dismissed` when the user closed the capture prompt).
   */
  async startShare(quality: ScreenQuality, audio: boolean): Promise<void> {
    const pair = this.host.currentPair();
    if (!pair.room || !pair.peer || this.current.presentingPhase !== 'idle' || this.starting) return;
    this.refuseIfBusy(pair.peer, pair.room);
    const native = this.host.platform.nativeMediaHost;
    const epoch = this.epoch;
    let stream: MediaStream | null = null;
    if (!native) {
      this.starting = true;
      try {
        stream = await captureScreen(this.host.platform, quality, audio);
      } finally {
        this.starting = false;
      }
    }
    // The world may have moved while the capture prompt was open.
    if (epoch !== this.epoch || this.current.presentingPhase !== 'idle') {
      stopTracks(stream);
      return;
    }
    try {
      this.refuseIfBusy(pair.peer, pair.room);
    } catch (error) {
      stopTracks(stream);
      throw error;
    }
    this.local = stream;
    this.endWhenCaptureStops(stream);
    this.current = withoutError({
      ...this.current,
      room: pair.room,
      peer: pair.peer,
      quality,
      audio,
      nativeScreen: native,
      presentingPhase: 'ringing-out',
    });
    this.host.send(pair.room, pair.peer, { t: 'ring', kind: 'screen', quality, audio });
    this.changed();
  }

  /**
   * The platform's own stop control (or a closed window) ends the capture: end our side too,
   * so the partner is not left looking at the last picture.
   */
  private endWhenCaptureStops(stream: MediaStream | null): void {
    const video = stream?.getVideoTracks()[0];
    if (!video || typeof video.addEventListener !== 'function') return;
    video.addEventListener(
      'ended',
      () => {
        if (this.local === stream && this.current.presentingPhase !== 'idle') this.endShare('presenter');
      },
      { once: true },
    );
  }

  /** Only while presenting: the new size for every captured video track, and the relay's preset. */
  setQuality(quality: ScreenQuality): void {
    if (this.current.presentingPhase === 'idle') return;
    const preset = screenPreset(quality);
    for (const track of this.local?.getVideoTracks() ?? []) {
      try {
        void track.applyConstraints({ width: { ideal: preset.captureWidth }, height: { ideal: preset.captureHeight } }).catch(() => undefined);
      } catch {
        // a capture that cannot change its size keeps the old one
      }
    }
    this.chosen = quality;
    this.current = { ...this.current, quality };
    this.changed();
  }

  /** Remote control's agreement (kept here so ending the share can end control first). */
  setControl(phase: ControlPhase, direction?: ControlDirection): void {
    const { controlDirection: _old, ...rest } = this.current;
    this.current = direction ? { ...rest, controlPhase: phase, controlDirection: direction } : { ...rest, controlPhase: phase };
    this.changed();
  }

  // ---- viewer -------------------------------------------------------------------------------

  acceptShare(): void {
    if (this.current.viewingPhase !== 'ringing-in') return;
    // A native capture of our own screen that is still presenting keeps its mark.
    const nativeScreen = this.current.presentingPhase === 'idle' ? false : this.current.nativeScreen;
    this.current = withoutError({ ...this.current, viewingPhase: 'active', nativeScreen });
    this.send({ t: 'accept', kind: 'screen' });
    this.changed();
  }

  declineShare(): void {
    this.endShare('viewer', 'reject');
  }

  // ---- ending -------------------------------------------------------------------------------

  /** Ends one side (or both), telling the partner; the state resets once both are idle. */
  endShare(side?: ScreenSide, type: 'end' | 'reject' = 'end'): void {
    const { room, peer } = this.current;
    if (!room || !peer) return;
    if (this.current.controlPhase && this.current.controlPhase !== 'idle') {
      const direction = this.current.controlDirection;
      this.send(direction ? { t: 'remote-control-end', direction } : { t: 'remote-control-end' });
    }
    if (side !== 'viewer' && this.current.presentingPhase !== 'idle') {
      this.send({ t: type, kind: 'screen', role: 'presenter' });
      this.stopPresenting();
    }
    if (side !== 'presenter' && this.current.viewingPhase !== 'idle') {
      this.send({ t: type, kind: 'screen', role: 'viewer' });
      this.stopViewing();
    }
    this.resetIfIdle();
    this.changed();
  }

  dispose(): void {
    this.epoch += 1;
    this.stopPresenting();
    this.stopViewing();
    this.current = IDLE_SCREEN;
    this.warnedNoVideo.clear();
    this.changed();
    this.frameSource.dispose();
  }

  // ---- incoming messages --------------------------------------------------------------------

  handle(room: string, sender: string, message: SignalMessage): void {
    if (message.kind !== 'screen') return;
    if (message.t === 'ring') {
      this.onRing(room, sender, message);
      return;
    }
    // Everything else only from the current partner in the screen room.
    if (!this.current.room || room !== this.current.room || sender !== this.current.peer) return;
    switch (message.t) {
      case 'accept':
        void this.onAccept();
        break;
      case 'reject':
      case 'cancel':
      case 'end':
        this.onEnded(message.role);
        break;
      case 'offer':
        void this.onOffer(message.sdp);
        break;
      case 'answer':
        this.onAnswer(message.sdp);
        break;
      case 'ice':
        this.onIce(message.candidate);
        break;
      default:
        break;
    }
  }

  private onRing(room: string, sender: string, message: SignalMessage): void {
    if (!room || !sender) return;
    if (this.live() && (sender !== this.current.peer || room !== this.current.room)) {
      this.host.send(room, sender, { t: 'reject', kind: 'screen' });
      return;
    }
    // While our own share runs, the state's quality and audio stay those of our share.
    const own = this.current.presentingPhase !== 'idle';
    this.current = withoutError({
      ...this.current,
      room,
      peer: sender,
      quality: own ? this.current.quality : isScreenQuality(message.quality) ? message.quality : DEFAULT_SCREEN_QUALITY,
      audio: own ? this.current.audio : message.audio === true,
      viewingPhase: 'ringing-in',
    });
    this.changed();
  }

  private async onAccept(): Promise<void> {
    if (this.current.presentingPhase !== 'ringing-out') return;
    if (this.current.nativeScreen) {
      await this.startNativeCapture();
      return;
    }
    this.setPresenting('active');
    const stream = this.local;
    const cap = screenPreset(this.current.quality).videoBitrateCap;
    this.closeSlot();
    const link = this.openLink('presenter', SCREEN_TEXTS.offerFailed);
    if (!link) return;
    try {
      if (stream) {
        // The connection gets copies: closing it stops its senders' tracks, and the capture must
        // outlive it (the partner may open the one slot for their own screen).
        await link.addStream(new MediaStream(stream.getTracks().map((track) => track.clone())), cap);
      }
      if (this.slot?.link !== link) return;
      await link.makeOffer(false);
    } catch {
      this.linkFailed(link, SCREEN_TEXTS.offerFailed);
    }
  }

  private async startNativeCapture(): Promise<void> {
    const { room, peer } = this.current;
    const quality = this.current.quality || DEFAULT_SCREEN_QUALITY;
    try {
      await this.host.platform.invoke('native_screen_start', { room, sender: this.host.me, quality });
    } catch (error) {
      if (this.current.presentingPhase !== 'ringing-out' || this.current.room !== room || this.current.peer !== peer) return;
      this.send({ t: 'end', kind: 'screen', role: 'presenter' });
      this.current = { ...this.current, presentingPhase: 'idle', nativeScreen: false, controlPhase: 'idle' };
      const text = errorText(error) || SCREEN_TEXTS.nativeFailed;
      this.resetIfIdle();
      // The reset clears the error; this one must stay so the window can say why.
      this.current = { ...this.current, error: text };
      this.changed();
      return;
    }
    if (this.current.presentingPhase !== 'ringing-out' || this.current.room !== room || this.current.peer !== peer) {
      // Ended while the command ran: the capture it started must not stay open.
      void this.host.platform.invoke('native_screen_stop', {}).catch(() => undefined);
      return;
    }
    this.setPresenting('active');
  }

  private async onOffer(value: unknown): Promise<void> {
    const sdp = sessionDescription(value);
    if (!sdp || this.current.viewingPhase === 'idle') return;
    this.setRemote(null);
    this.closeSlot();
    const link = this.openLink('viewer', SCREEN_TEXTS.answerFailed);
    if (!link) {
      this.changed();
      return;
    }
    this.changed();
    try {
      await link.acceptOffer(sdp);
    } catch {
      this.linkFailed(link, SCREEN_TEXTS.answerFailed);
    }
  }

  private onAnswer(value: unknown): void {
    const sdp = sessionDescription(value);
    const slot = this.slot;
    if (!sdp || this.current.presentingPhase === 'idle' || slot?.side !== 'presenter') return;
    slot.link.takeAnswer(sdp).catch((error: unknown) => console.warn('Remote screen answer was not applied', error));
  }

  private onIce(value: unknown): void {
    const candidate = iceCandidate(value);
    if (!candidate || !this.slot) return;
    this.slot.link.addRemoteCandidate(candidate).catch(() => undefined);
  }

  /** `role` names the sender's side; none ends both sides here. */
  private onEnded(role: unknown): void {
    if (role !== undefined && role !== 'viewer' && role !== 'presenter') return;
    if (role !== 'presenter') this.stopPresenting();
    if (role !== 'viewer') this.stopViewing();
    this.current = { ...this.current, controlPhase: 'idle' };
    this.resetIfIdle();
    this.changed();
  }

  // ---- the screen connection ----------------------------------------------------------------

  /** Opens a connection into the slot; a webview without WebRTC gets `failure` and no link. */
  private openLink(side: ScreenSide, failure: string): PeerLink | null {
    let link: PeerLink;
    try {
      link = this.host.openPeer({ room: this.current.room, peer: this.current.peer }, 'screen', {
        onStream: (stream) => {
          if (this.slot?.link === link && side === 'viewer') this.onRemoteStream(stream);
        },
        onState: (state) => {
          if (this.slot?.link === link) this.onLinkState(side, state);
        },
      });
    } catch {
      this.setError(failure);
      return null;
    }
    this.slot = { link, side };
    return link;
  }

  private linkFailed(link: PeerLink, failure: string): void {
    if (this.slot?.link !== link) return;
    this.closeSlot();
    this.setError(failure);
  }

  private onLinkState(side: ScreenSide, state: RTCPeerConnectionState): void {
    if (state === 'connected') {
      if (side === 'presenter' && this.current.presentingPhase !== 'idle') this.current = { ...this.current, presentingPhase: 'active' };
      if (side === 'viewer' && this.current.viewingPhase !== 'idle') this.current = { ...this.current, viewingPhase: 'active' };
      this.current = withoutError(this.current);
      this.changed();
    } else if (state === 'failed') {
      this.setError(SCREEN_TEXTS.connectionFailed);
    }
  }

  private onRemoteStream(stream: MediaStream): void {
    if (this.current.viewingPhase === 'idle') return;
    this.setRemote(stream);
    this.current = { ...this.current, viewingPhase: 'active' };
    this.changed();
  }

  private closeSlot(side?: ScreenSide): void {
    const slot = this.slot;
    if (!slot || (side && slot.side !== side)) return;
    this.slot = null;
    slot.link.close();
  }

  // ---- stopping -----------------------------------------------------------------------------

  private stopPresenting(): void {
    if (this.current.presentingPhase === 'idle' && !this.local && !this.current.nativeScreen) return;
    if (this.current.nativeScreen) void this.host.platform.invoke('native_screen_stop', {}).catch(() => undefined);
    // Only our own direction's connection: the partner's screen may be in the slot.
    this.closeSlot('presenter');
    stopTracks(this.local);
    this.local = null;
    // The snapshot worker and hidden picture are built again for the next share.
    this.presenterRelay.stop();
    this.frameSource.dispose();
    this.current = { ...this.current, presentingPhase: 'idle', nativeScreen: false, controlPhase: 'idle' };
  }

  private stopViewing(): void {
    if (this.current.viewingPhase === 'idle' && !this.remote) return;
    this.closeSlot('viewer');
    this.setRemote(null);
    this.current = { ...this.current, viewingPhase: 'idle', controlPhase: 'idle' };
  }

  private setRemote(stream: MediaStream | null): void {
    if (stream === this.remote) return;
    this.stopWatchingRemote();
    this.stopWatchingRemote = () => undefined;
    if (this.remote) stopTracks(this.remote);
    this.remote = stream;
    if (stream) this.stopWatchingRemote = this.watchTracks(stream);
  }

  /** Redraws when the partner's video starts, pauses or ends (the relay follows it). */
  private watchTracks(stream: MediaStream): () => void {
    const redraw = () => this.changed();
    const watched: MediaStreamTrack[] = [];
    const watch = (track: MediaStreamTrack) => {
      if (typeof track.addEventListener !== 'function') return;
      for (const event of ['mute', 'unmute', 'ended']) track.addEventListener(event, redraw);
      watched.push(track);
    };
    stream.getTracks().forEach(watch);
    const added = (event: Event) => {
      const track = (event as MediaStreamTrackEvent).track;
      if (track) watch(track);
      redraw();
    };
    if (typeof stream.addEventListener === 'function') {
      stream.addEventListener('addtrack', added);
      stream.addEventListener('removetrack', redraw);
    }
    return () => {
      for (const track of watched) for (const event of ['mute', 'unmute', 'ended']) track.removeEventListener(event, redraw);
      if (typeof stream.removeEventListener === 'function') {
        stream.removeEventListener('addtrack', added);
        stream.removeEventListener('removetrack', redraw);
      }
    };
  }

  // ---- state --------------------------------------------------------------------------------

  private live(): boolean {
    return this.current.presentingPhase !== 'idle' || this.current.viewingPhase !== 'idle';
  }

  private refuseIfBusy(peer: string, room: string): void {
    if (this.live() && (this.current.peer !== peer || this.current.room !== room)) {
      throw new ScreenStartError(`Finish the current screen share with @${this.current.peer} before sharing with someone else.`);
    }
  }

  private setPresenting(phase: PresentingPhase): void {
    this.current = { ...this.current, presentingPhase: phase };
    this.changed();
  }

  private setError(text: string): void {
    this.current = { ...this.current, error: text };
    this.changed();
  }

  private resetIfIdle(): void {
    if (this.live()) return;
    this.current = IDLE_SCREEN;
    this.warnedNoVideo.clear();
  }

  private send(message: SignalMessage): void {
    this.host.send(this.current.room, this.current.peer, message);
  }

  private changed(): void {
    this.syncing = true;
    try {
      this.syncLoops();
    } finally {
      this.syncing = false;
    }
    this.snap = this.buildSnapshot();
    for (const listener of [...this.listeners]) listener();
    this.host.notify();
  }

  /** Starts, restarts or stops the relay loops and the no-video wait to match the state. */
  private syncLoops(): void {
    const { room, peer, presentingPhase, viewingPhase, nativeScreen } = this.current;
    const presenting = presentingPhase === 'active' && !nativeScreen && room !== '' && this.local !== null;
    this.presenterRelay.update(presenting ? { room, presenter: this.host.me, stream: this.local!, quality: this.current.quality || this.chosen } : null);
    const viewing: ViewingPhase = viewingPhase;
    const watching = viewing === 'active' && room !== '' && peer !== '';
    this.viewerRelay.update(watching && !hasLiveVideo(this.remote) ? { room, presenter: peer } : null);
    const key = `${room} ${peer}`;
    const waiting = watching && !hasLiveVideo(this.remote) && this.viewerRelay.picture === null && !this.warnedNoVideo.has(key);
    if (waiting && this.noVideoTimer !== undefined && this.noVideoKey === key) return;
    clearTimeout(this.noVideoTimer);
    this.noVideoTimer = undefined;
    if (!waiting) return;
    this.noVideoKey = key;
    this.noVideoTimer = setTimeout(() => {
      this.noVideoTimer = undefined;
      this.warnedNoVideo.add(key);
      this.host.toast({ text: `No remote screen video is arriving from @${peer}. Have them stop sharing and try again.`, level: 'error' });
    }, NO_VIDEO_WAIT_MS);
  }

  private buildSnapshot(): ScreenShareSnapshot {
    return {
      state: this.current,
      chosenQuality: this.chosen,
      localStream: this.local,
      remoteStream: this.remote,
      liveVideo: hasLiveVideo(this.remote),
      relayedPicture: this.viewerRelay.picture,
    };
  }
}
