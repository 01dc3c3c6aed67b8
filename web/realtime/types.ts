// The shapes shared by the realtime controller and its two activities, the voice call and the
// screen share. The controller routes signaling messages to them and gives them a host: the one
// way they send, change the current pair, open peer connections and tell the window to redraw.

/** A conversation room and the friend in it; both empty when nothing is chosen. */
export interface Pair {
  readonly room: string;
  readonly peer: string;
}

export const NO_PAIR: Pair = { room: '', peer: '' };

export type MediaKind = 'voice' | 'screen';

/**
 * A signaling message as it travels: `t` and further members by type. Members come from a
 * friend's client, so each reader checks the ones it uses (wrong types are ignored, never
 * trusted).
 */
export interface SignalMessage {
  readonly t: string;
  readonly [member: string]: unknown;
}

/** A signaling message as the server stores it in a mailbox. */
export interface StoredSignal {
  readonly id: number;
  readonly from: string;
  readonly payload: SignalMessage;
  /** Seconds since 1970, may be fractional; may be missing. */
  readonly created_at?: number;
}

// ---- voice call -------------------------------------------------------------------------

export type VoicePhase = 'idle' | 'ringing-out' | 'ringing-in' | 'connecting' | 'active';

export interface VoiceState {
  readonly phase: VoicePhase;
  /** "voice" in every phase but "idle". */
  readonly kind?: 'voice';
  readonly peer: string;
  /** Why the last call ended, when it ended by a failure; only in "idle". */
  readonly error?: string;
  readonly nativeVoice: boolean;
  readonly nativeState: string;
  readonly micLevel: number;
  readonly incomingLevel: number;
}

export const IDLE_VOICE: VoiceState = { phase: 'idle', peer: '', nativeVoice: false, nativeState: '', micLevel: 0, incomingLevel: 0 };

/** The voice settings the window passes in (stored by the settings). */
export interface VoiceSettings {
  readonly voiceIsolation: boolean;
  readonly noiseSuppression: boolean;
  readonly echoCancellation: boolean;
  readonly autoGainControl: boolean;
  /** Empty: the system default. */
  readonly micDeviceId: string;
  readonly speakerDeviceId: string;
  readonly micDeviceLabel?: string;
  readonly speakerDeviceLabel?: string;
}

export const DEFAULT_VOICE_SETTINGS: VoiceSettings = {
  voiceIsolation: true,
  noiseSuppression: true,
  echoCancellation: true,
  autoGainControl: false,
  micDeviceId: '',
  speakerDeviceId: '',
};

// ---- screen share -----------------------------------------------------------------------

export type PresentingPhase = 'idle' | 'ringing-out' | 'active';
export type ViewingPhase = 'idle' | 'ringing-in' | 'active';
export type ScreenQuality = '1080p' | '720p' | '480p';
export type ControlPhase = 'idle' | 'requesting' | 'incoming' | 'active';
export type ControlDirection = 'viewer-controls-presenter';

export interface ScreenState {
  readonly presentingPhase: PresentingPhase;
  readonly viewingPhase: ViewingPhase;
  readonly room: string;
  readonly peer: string;
  readonly quality: ScreenQuality;
  readonly audio: boolean;
  readonly nativeScreen: boolean;
  readonly error?: string;
  readonly controlPhase?: ControlPhase;
  readonly controlDirection?: ControlDirection;
}

export const IDLE_SCREEN: ScreenState = {
  presentingPhase: 'idle',
  viewingPhase: 'idle',
  room: '',
  peer: '',
  quality: '1080p',
  audio: false,
  nativeScreen: false,
};

// ---- peer connection wrapper ------------------------------------------------------------

export interface PeerEvents {
  /** A remote stream (the track's own, or the wrapper's for tracks that came without one). */
  onStream(stream: MediaStream): void;
  onState(state: RTCPeerConnectionState): void;
}

/** One WebRTC peer connection for a room, the own name, a peer and a kind. */
export interface PeerLink {
  readonly kind: MediaKind;
  readonly closed: boolean;
  /** Adds every track; with a cap, the first encoding of each video sender gets that bit rate. */
  addStream(stream: MediaStream, videoBitrateCap?: number): Promise<void>;
  /** Sends "offer"; asks to receive audio, and video only when told. */
  makeOffer(receiveVideo: boolean): Promise<void>;
  /** Applies a remote offer, adds queued candidates, sends "answer". */
  acceptOffer(sdp: RTCSessionDescriptionInit): Promise<void>;
  takeAnswer(sdp: RTCSessionDescriptionInit): Promise<void>;
  /** Queued until the remote side is known; failures ignored. */
  addRemoteCandidate(candidate: RTCIceCandidateInit): Promise<void>;
  /** Only once: stops every sender's track, then closes. */
  close(): void;
}

// ---- what the activities get from the controller -----------------------------------------

/** A status toast; the only action is "Auto Fix", which opens a settings page of `kind`. */
export interface ToastRequest {
  readonly text: string;
  readonly level?: 'info' | 'error';
  readonly autoFix?: 'mic' | 'screen';
}

/** Sounds are played by the settings; until then these are silent. */
export interface CallSounds {
  ringtone(on: boolean): void;
  answerTone(): void;
  endTone(): void;
}

/** What the host offers here: capture, WebRTC and the Linux desktop's native engines. */
export interface RealtimePlatform {
  /** RTCPeerConnection exists in this webview (the Linux desktop shell's WebKit has none). */
  readonly webrtc: boolean;
  /** The desktop app on a Linux host: native engines carry voice and capture the screen. */
  readonly nativeMediaHost: boolean;
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  getDisplayMedia(options: DisplayMediaStreamOptions): Promise<MediaStream>;
  /** A native command of the bridge; rejects with its error text. */
  invoke<T>(command: string, args: Record<string, unknown>): Promise<T>;
  onNativeEvent(event: string, handler: (payload: unknown) => void): () => void;
}

export interface RealtimeHost {
  readonly me: string;
  readonly platform: RealtimePlatform;
  readonly sounds: CallSounds;
  /** Posts to the recipient's mailbox; never awaited, failures swallowed. */
  send(room: string, recipient: string, message: SignalMessage): void;
  currentPair(): Pair;
  setCurrentPair(pair: Pair): void;
  /** The user name that always makes the voice offer, or empty. */
  callLeader(): string;
  /** Throws when this webview has no WebRTC: callers treat it as a WebRTC failure. */
  openPeer(pair: Pair, kind: MediaKind, events: PeerEvents): PeerLink;
  forgetGameInvitation(): void;
  toast(request: ToastRequest): void;
  /** Any change of state: the window redraws. */
  notify(): void;
}

/** The screen share as the controller sees it (built beside the controller, handed to it). */
export interface ScreenPart {
  readonly state: ScreenState;
  /** "ring", "accept", "reject", "cancel", "end", "offer", "answer", "ice" of kind "screen". */
  handle(room: string, sender: string, message: SignalMessage): void;
  /** Stop presenting and viewing, reset the state; sends nothing. */
  dispose(): void;
}

export interface GameInvitation {
  readonly from: string;
  readonly gameId: string;
  readonly game: string;
}

/** What React draws from. */
export interface RealtimeSnapshot {
  readonly pair: Pair;
  readonly voice: VoiceState;
  readonly muted: boolean;
  readonly screen: ScreenState;
  readonly gameInvitation: GameInvitation | null;
  readonly callLeader: string;
}
