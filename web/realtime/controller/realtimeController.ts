// The one realtime object of a signed-in main window: it polls the friends' mailboxes, keeps the
// current pair, routes every incoming signaling message to the voice call, the screen share or
// the window's callbacks, and gives those parts the host they act through. No React inside: the
// window subscribes to its snapshot.
import { WebRtcPeerLink } from '../peer/peerLink';
import { pageIceServers } from '../peer/iceServers';
import { serverSignalTransport, type SignalTransport } from '../signaling/signalTransport';
import { Subscriptions } from '../signaling/subscriptions';
import {
  IDLE_SCREEN,
  NO_PAIR,
  type CallSounds,
  type GameInvitation,
  type MediaKind,
  type Pair,
  type PeerEvents,
  type PeerLink,
  type RealtimeHost,
  type RealtimePlatform,
  type RealtimeSnapshot,
  type ScreenPart,
  type SignalMessage,
  type ToastRequest,
} from '../types';
import type { AudioOutput } from '../voice/audioOutput';
import { VoiceCall } from '../voice/voiceCall';
import { gameOf, isMediaSync, routeOf } from './routing';

export const NO_WEBRTC = 'WebRTC is not available in this window.';

export const SILENT_SOUNDS: CallSounds = { ringtone() {}, answerTone() {}, endTone() {} };

export interface RealtimeControllerOptions {
  me: string;
  platform: RealtimePlatform;
  /** Silent by default. */
  sounds?: CallSounds;
  toast(request: ToastRequest): void;
  /** Builds the screen share on the controller's host. */
  screen?: (host: RealtimeHost) => ScreenPart;
  /** For tests: the wrapper factory, the signal transport, the poll interval, the clock. */
  openPeer?: (pair: Pair, kind: MediaKind, events: PeerEvents) => PeerLink;
  transport?: SignalTransport;
  pollIntervalMs?: number;
  now?: () => number;
  /** For tests: where the friend's voice plays (a hidden audio element by default). */
  audioOutput?: AudioOutput;
}

function samePair(a: Pair, b: Pair): boolean {
  return a.room === b.room && a.peer === b.peer;
}

export class RealtimeController {
  readonly voice: VoiceCall;
  readonly screen: ScreenPart | null;
  onGameLaunch?: (gameId: string, game: string) => void;
  onGameDeclined?: () => void;
  onMediaSync?: (sender: string, message: SignalMessage) => void;
  /** Remote control's agreement messages; the remote control checks sender and room itself. */
  onRemoteControl?: (room: string, sender: string, message: SignalMessage) => void;
  /** A friend's ring now rings here: the window opens that friend's conversation if it can. */
  onIncomingCall?: (room: string, peer: string) => void;

  private pair: Pair = NO_PAIR;
  private leader = '';
  private invitation: GameInvitation | null = null;
  private invitationRoom = '';
  private disposed = false;
  private last: RealtimeSnapshot | null = null;
  private readonly listeners = new Set<() => void>();
  private readonly subscriptions: Subscriptions;
  private readonly transport: SignalTransport;
  private readonly host: RealtimeHost;

  constructor(private readonly options: RealtimeControllerOptions) {
    this.transport = options.transport ?? serverSignalTransport();
    this.subscriptions = new Subscriptions({
      me: options.me,
      transport: this.transport,
      intervalMs: options.pollIntervalMs,
      now: options.now,
      onMessage: (room, sender, message) => this.receive(room, sender, message),
    });
    this.host = this.makeHost();
    this.voice = new VoiceCall(this.host, { audioOutput: options.audioOutput, now: options.now });
    this.screen = options.screen ? options.screen(this.host) : null;
  }

  // ---- for React ----------------------------------------------------------------------------

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  /** The same object until something in it changed. */
  snapshot = (): RealtimeSnapshot => {
    const voice = this.voice.state;
    const muted = this.voice.muted;
    const screen = this.screen?.state ?? IDLE_SCREEN;
    const last = this.last;
    if (
      last &&
      last.pair === this.pair &&
      last.voice === voice &&
      last.muted === muted &&
      last.screen === screen &&
      last.gameInvitation === this.invitation &&
      last.callLeader === this.leader
    ) {
      return last;
    }
    this.last = { pair: this.pair, voice, muted, screen, gameInvitation: this.invitation, callLeader: this.leader };
    return this.last;
  };

  // ---- operations of the window ------------------------------------------------------------

  /** The open conversation (or the call's phase) changed. */
  open(room: string, peer: string): void {
    if (this.disposed) return;
    const pair = { room, peer };
    if (!samePair(pair, this.pair) && this.voice.state.phase === 'idle') this.setPair(pair);
    this.subscriptions.ensure(pair);
  }

  /** One pair per friend, plus the open conversation's when its friend is not in the list. */
  watch(pairs: readonly Pair[]): void {
    if (this.disposed) return;
    this.subscriptions.keepOnly([...pairs, this.pair]);
  }

  /** The keys ("room peer") of the mailboxes being polled. */
  subscriptionKeys(): string[] {
    return this.subscriptions.keys();
  }

  setLeader(name: string): void {
    if (name === this.leader) return;
    this.leader = name;
    this.notify();
  }

  inviteGame(gameId: string, game: string): void {
    const { room, peer } = this.pair;
    this.host.send(room, peer, { t: 'game-invite', gameId, game });
  }

  acceptGame(): void {
    const invitation = this.invitation;
    if (!invitation) return;
    this.host.send(this.invitationRoom, invitation.from, { t: 'game-accept', gameId: invitation.gameId, game: invitation.game });
    this.forgetGameInvitation();
  }

  rejectGame(): void {
    const invitation = this.invitation;
    if (!invitation) return;
    this.host.send(this.invitationRoom, invitation.from, { t: 'game-reject' });
    this.forgetGameInvitation();
  }

  /** A signaling message of a part built beside the controller (remote control's agreement). */
  sendSignal(room: string, recipient: string, message: SignalMessage): void {
    this.host.send(room, recipient, message);
  }

  /** Sign-out or the window closes: everything stops locally, nothing is sent. */
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.subscriptions.stopAll();
    this.guard('voice', () => this.voice.dispose());
    this.guard('screen', () => this.screen?.dispose());
    this.pair = NO_PAIR;
    this.invitation = null;
    this.notify();
  }

  // ---- routing -----------------------------------------------------------------------------

  /** Each message is handled at once, without waiting for the previous one's handling. */
  private receive(room: string, sender: string, message: SignalMessage): void {
    if (this.disposed) return;
    this.guard('P2P', () => this.route(room, sender, message));
  }

  private route(room: string, sender: string, message: SignalMessage): void {
    const fromCurrentPair = this.pair.room === room && this.pair.peer === sender;
    switch (routeOf(message)) {
      case 'screen':
        this.screen?.handle(room, sender, message);
        return;
      case 'screen-negotiation':
        if (this.isScreenNegotiationFor(room, sender, message.t)) this.screen?.handle(room, sender, message);
        return;
      case 'remote-control':
        this.onRemoteControl?.(room, sender, message);
        return;
      case 'voice-ring': {
        this.voice.handleRing(room, sender);
        const { phase, peer } = this.voice.state;
        if (phase === 'ringing-in' && peer === sender) this.onIncomingCall?.(room, sender);
        return;
      }
      case 'voice':
        if (fromCurrentPair) this.voice.handle(message);
        return;
      case 'game-invite': {
        const game = gameOf(message);
        if (!game) return;
        // A call under way keeps the current pair on its friend: moving it would cut the call's
        // messages off. The invitation is answered in its own room either way.
        if (this.voice.state.phase === 'idle') this.setPair({ room, peer: sender });
        this.invitationRoom = room;
        this.invitation = { from: sender, gameId: game.gameId, game: game.game };
        this.notify();
        return;
      }
      case 'game-accept': {
        const game = gameOf(message);
        if (fromCurrentPair && game) this.onGameLaunch?.(game.gameId, game.game);
        return;
      }
      case 'game-reject':
        if (fromCurrentPair) this.onGameDeclined?.();
        return;
      case 'media-sync':
        if (fromCurrentPair && isMediaSync(message)) this.onMediaSync?.(sender, message);
        return;
      case 'ignored':
        return;
    }
  }

  /** Screen negotiation only from the partner in the screen room, and only for a live side. */
  private isScreenNegotiationFor(room: string, sender: string, t: string): boolean {
    const state = this.screen?.state;
    if (!state || state.room !== room || state.peer !== sender) return false;
    if (t === 'offer') return state.viewingPhase !== 'idle';
    if (t === 'answer') return state.presentingPhase !== 'idle';
    return state.viewingPhase !== 'idle' || state.presentingPhase !== 'idle';
  }

  // ---- the host the parts act through ------------------------------------------------------

  private makeHost(): RealtimeHost {
    const options = this.options;
    return {
      me: options.me,
      platform: options.platform,
      sounds: options.sounds ?? SILENT_SOUNDS,
      send: (room, recipient, message) => {
        if (this.disposed || room === '' || recipient === '') return;
        try {
          this.transport.send(room, recipient, options.me, message);
        } catch (error) {
          console.warn('[P2P] a signaling message could not be sent', error);
        }
      },
      currentPair: () => this.pair,
      setCurrentPair: (pair) => {
        if (this.disposed) return;
        this.setPair(pair);
        this.subscriptions.ensure(pair);
      },
      callLeader: () => this.leader,
      openPeer: (pair, kind, events) => {
        if (!options.platform.webrtc) throw new Error(NO_WEBRTC);
        if (options.openPeer) return options.openPeer(pair, kind, events);
        return new WebRtcPeerLink({ pair, kind, events, send: this.host.send, iceServers: pageIceServers() });
      },
      forgetGameInvitation: () => this.forgetGameInvitation(),
      toast: (request) => this.guard('P2P', () => options.toast(request)),
      notify: () => this.notify(),
    };
  }

  private setPair(pair: Pair): void {
    if (samePair(pair, this.pair)) return;
    this.pair = pair.room === '' && pair.peer === '' ? NO_PAIR : { room: pair.room, peer: pair.peer };
    this.notify();
  }

  private forgetGameInvitation(): void {
    if (!this.invitation) return;
    this.invitation = null;
    this.notify();
  }

  private notify(): void {
    for (const listener of [...this.listeners]) this.guard('P2P', listener);
  }

  /** Realtime failures are absorbed: logged, never thrown into the poller or the window. */
  private guard(area: 'P2P' | 'voice' | 'screen', run: () => void): void {
    try {
      run();
    } catch (error) {
      console.error(`[${area}] ${error instanceof Error ? error.message : String(error)}`, error);
    }
  }
}
