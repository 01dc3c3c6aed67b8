// A one-to-one voice call: ringing, answering, hanging up and the WebRTC negotiation over the
// signaling channel, or, on Linux desktop hosts, the native voice engine's commands and events.
// Every asynchronous step checks that its call is still the current one before it acts, so a
// call that ended while a microphone prompt or an offer was pending leaves nothing behind.
import { captureErrorText } from '../captureErrors';
import {
  IDLE_VOICE,
  type Pair,
  type PeerEvents,
  type PeerLink,
  type RealtimeHost,
  type SignalMessage,
  type VoicePhase,
  type VoiceSettings,
  type VoiceState,
  DEFAULT_VOICE_SETTINGS,
} from '../types';
import { pageAudioOutput, type AudioOutput } from './audioOutput';
import { microphoneAudioConstraints, microphoneConstraints, stopStream } from './microphone';
import { isMissingCommand, nativeCandidate, nativeLevels, nativeSdp, nativeState, voicePrefsArgs } from './nativeVoiceEngine';
import { iceCandidate, sessionDescription } from './signalParts';
import {
  CALL_CONNECT_FAILED,
  CALL_DISCONNECTED,
  CALL_NEEDS_VOICE_ENGINE,
  CALL_NEEDS_WEBRTC,
  CALL_NO_ANSWER,
  VoiceCallError,
} from './voiceTexts';

export const RING_OUT_MS = 30_000;
export const CONNECT_TIMEOUT_MS = 25_000;
/** The native engine reports "closed"/"disconnected" while it starts; those are not the end. */
const ENGINE_SETTLE_MS = 1500;

export interface VoiceCallOptions {
  readonly audioOutput?: AudioOutput;
  /** Milliseconds since 1970 (the engine's settle time is measured with it). */
  readonly now?: () => number;
}

const RINGING: ReadonlySet<VoicePhase> = new Set(['ringing-out', 'ringing-in']);

function log(what: string, error: unknown): void {
  console.warn(`[voice] ${what}`, error);
}

/** A sound that fails is only logged: the state change around it must complete (a ring sent, a timer set). */
function play(sound: () => void): void {
  try {
    sound();
  } catch (error) {
    log('a call sound could not play', error);
  }
}

export class VoiceCall {
  private current: VoiceState = IDLE_VOICE;
  private call: Pair | null = null;
  /** Bumped by every new call and every tear down: continuations of an older call stop. */
  private generation = 0;
  private mic: MediaStream | null = null;
  private remote: MediaStream | null = null;
  private link: PeerLink | null = null;
  private isMuted = false;
  private settings: VoiceSettings = DEFAULT_VOICE_SETTINGS;
  private ringTimer: ReturnType<typeof setTimeout> | undefined;
  private connectTimer: ReturnType<typeof setTimeout> | undefined;
  private engineStarted = false;
  private engineStartedAt = 0;
  private engineCandidates: unknown[] = [];
  /** An answer that came while the engine was still starting: applied once it has started. */
  private engineAnswer: string | null = null;
  /** From the engine's start command on, the engine carries the call. */
  private engineCarries = false;
  private readonly stopNativeEvents: Array<() => void> = [];
  private readonly output: AudioOutput;
  private readonly now: () => number;

  constructor(
    private readonly host: RealtimeHost,
    options: VoiceCallOptions = {},
  ) {
    this.output = options.audioOutput ?? pageAudioOutput();
    this.now = options.now ?? Date.now;
    if (host.platform.nativeMediaHost) this.listenToEngine();
  }

  get state(): VoiceState {
    return this.current;
  }

  get muted(): boolean {
    return this.isMuted;
  }

  get localStream(): MediaStream | null {
    return this.mic;
  }

  get remoteStream(): MediaStream | null {
    return this.remote;
  }

  private get native(): boolean {
    return this.host.platform.nativeMediaHost;
  }

  // ---- operations of the window ------------------------------------------------------------

  /** Rings the current pair's friend. Rejects with the text to show when it cannot start. */
  async startCall(settings: VoiceSettings = this.settings): Promise<void> {
    if (this.current.phase !== 'idle') return;
    const pair = this.host.currentPair();
    if (pair.room === '' || pair.peer === '') return;
    this.settings = settings;
    this.clearError();
    const generation = ++this.generation;
    const mic = await this.openAudio(settings);
    if (generation !== this.generation || this.current.phase !== 'idle') {
      stopStream(mic);
      return;
    }
    // The window may have moved on while the microphone prompt was open: the call's friend is
    // the current pair until the call is idle again, or the friend's answers would be ignored.
    this.call = pair;
    this.host.setCurrentPair(pair);
    this.mic = mic;
    this.setMuted(false);
    this.setState(this.callState('ringing-out', pair.peer, 'ringing'));
    this.sendToCall({ t: 'ring', kind: 'voice' });
    this.ringTimer = setTimeout(() => {
      if (generation !== this.generation || this.current.phase !== 'ringing-out') return;
      this.cancel();
      this.host.toast({ text: CALL_NO_ANSWER });
    }, RING_OUT_MS);
  }

  /** Answers the ringing call. Rejects with the text to show when the microphone failed. */
  async accept(settings: VoiceSettings = this.settings): Promise<void> {
    const call = this.call;
    if (this.current.phase !== 'ringing-in' || !call) return;
    this.settings = settings;
    const generation = this.generation;
    let mic: MediaStream | null;
    try {
      mic = await this.openAudio(settings);
    } catch (error) {
      if (generation === this.generation) {
        this.host.send(call.room, call.peer, { t: 'reject', kind: 'voice' });
        this.teardown();
      }
      throw error;
    }
    if (generation !== this.generation || this.current.phase !== 'ringing-in') {
      stopStream(mic);
      return;
    }
    this.mic = mic;
    this.setMuted(false);
    this.setState(this.callState('connecting', call.peer, 'accepted'));
    this.sendToCall({ t: 'accept', kind: 'voice' });
    this.startConnectTimer();
    if (this.host.callLeader() === this.host.me) void this.makeOffer();
  }

  reject(): void {
    if (this.current.phase === 'idle') return;
    this.sendToCall({ t: 'reject', kind: 'voice' });
    this.endCall();
  }

  cancel(): void {
    if (this.current.phase === 'idle') return;
    this.sendToCall({ t: 'cancel', kind: 'voice' });
    this.endCall();
  }

  endCall(error?: string): void {
    if (this.current.phase !== 'idle') this.sendToCall({ t: 'end', kind: 'voice' });
    this.teardown();
    if (error) this.setState({ ...IDLE_VOICE, error });
  }

  toggleMute(): void {
    this.setMuted(!this.isMuted);
    if (this.native && this.engineStarted) this.tellEngineMuted();
    // The engine's "Mic" level reads 0 while muted, from this moment on.
    if (this.isMuted && this.current.micLevel !== 0) this.setState({ ...this.current, micLevel: 0 });
    else this.host.notify();
  }

  /** New voice settings: applied to the live microphone and speaker; failures are ignored. */
  applySettings(settings: VoiceSettings): void {
    this.settings = settings;
    this.output.setSpeaker(settings.speakerDeviceId);
    if (this.native) {
      this.host.platform.invoke('voice_set_prefs', voicePrefsArgs(settings)).catch(() => undefined);
      return;
    }
    if (this.current.phase === 'idle' || !this.mic) return;
    for (const track of this.mic.getAudioTracks()) {
      track.applyConstraints(microphoneAudioConstraints(settings)).catch((error: unknown) => log('could not apply the voice settings', error));
    }
  }

  /** Local only, sends nothing: the window closes or the user signs out. */
  dispose(): void {
    for (const stop of this.stopNativeEvents.splice(0)) stop();
    this.teardown();
  }

  // ---- messages from the friend (routed by the controller) ---------------------------------

  /** A ring from any friend's room, whatever the current pair. */
  handleRing(room: string, sender: string): void {
    const phase = this.current.phase;
    if (phase !== 'idle') {
      if (sender === this.call?.peer || phase !== 'active') {
        this.teardown();
      } else {
        this.host.send(room, sender, { t: 'reject', kind: 'voice' });
        return;
      }
    }
    this.generation++;
    this.call = { room, peer: sender };
    this.host.setCurrentPair(this.call);
    this.clearError();
    this.setState(this.callState('ringing-in', sender, 'ringing'));
  }

  /** Every other voice message; the controller passes on only those of the current pair. */
  handle(message: SignalMessage): void {
    if (this.current.phase === 'idle') return;
    switch (message.t) {
      case 'accept':
        this.onAccept();
        return;
      case 'offer':
        this.onOffer(message);
        return;
      case 'answer':
        this.onAnswer(message);
        return;
      case 'ice':
        this.onIce(message);
        return;
      case 'reject':
      case 'cancel':
      case 'end':
        this.teardown();
        return;
    }
  }

  private onAccept(): void {
    if (this.current.phase !== 'ringing-out' || !this.call) return;
    this.setState(this.callState('connecting', this.call.peer, 'accepted'));
    this.startConnectTimer();
    const leader = this.host.callLeader();
    if (leader === '' || leader === this.host.me) void this.makeOffer();
  }

  private onOffer(message: SignalMessage): void {
    if (this.current.phase !== 'connecting') return;
    const offer = sessionDescription(message, 'offer');
    if (!offer) return;
    if (this.native) {
      void this.startEngine('voice_start_answer', { offerSdp: offer.sdp }, 'answering');
      return;
    }
    void this.negotiate((link) => link.acceptOffer(offer));
  }

  private onAnswer(message: SignalMessage): void {
    const answer = sessionDescription(message, 'answer');
    if (!answer) return;
    if (this.native) {
      if (!this.engineCarries) return;
      // The engine sends its offer before its start command returns, so the friend's answer can
      // come first: it waits for the start, or it would be lost and the call would never connect.
      if (this.engineStarted) this.passAnswer(answer.sdp);
      else this.engineAnswer = answer.sdp;
      return;
    }
    this.link?.takeAnswer(answer).catch((error: unknown) => log('could not apply the answer', error));
  }

  private onIce(message: SignalMessage): void {
    const candidate = iceCandidate(message);
    if (!candidate) return;
    if (this.native) {
      if (this.engineStarted) this.passCandidate(candidate);
      else this.engineCandidates.push(candidate);
      return;
    }
    // Before any voice connection exists there is nothing to hand the candidate to.
    this.link?.addRemoteCandidate(candidate).catch(() => undefined);
  }

  // ---- WebRTC in the webview ---------------------------------------------------------------

  private async makeOffer(): Promise<void> {
    if (this.native) {
      await this.startEngine('voice_start_offer', { stun: true }, 'starting');
      return;
    }
    await this.negotiate((link) => link.makeOffer(false));
  }

  /** Opens a new voice connection with the microphone, then runs one negotiation step on it. */
  private async negotiate(step: (link: PeerLink) => Promise<void>): Promise<void> {
    const generation = this.generation;
    let link: PeerLink | null = null;
    try {
      // Opened before the first wait, so candidates that follow an offer are queued by it.
      link = this.openLink();
      if (this.mic) await link.addStream(this.mic);
      if (generation !== this.generation || link.closed) return;
      await step(link);
    } catch (error) {
      log('the WebRTC negotiation failed', error);
      link?.close();
      if (generation === this.generation) this.endCall();
    }
  }

  private openLink(): PeerLink {
    const call = this.call;
    if (!call) throw new Error('No call to connect.');
    this.link?.close();
    this.link = null;
    let link: PeerLink | null = null;
    const events: PeerEvents = {
      onStream: (stream) => {
        if (!link || link !== this.link) return;
        this.remote = stream;
        this.output.setSpeaker(this.settings.speakerDeviceId);
        this.output.play(stream);
        this.host.notify();
      },
      onState: (state) => {
        if (!link || link !== this.link) return;
        this.onConnectionState(state);
      },
    };
    link = this.host.openPeer(call, 'voice', events);
    this.link = link;
    return link;
  }

  private onConnectionState(state: string): void {
    const phase = this.current.phase;
    if (phase === 'idle') return;
    if (state === 'connected') {
      if (phase === 'connecting') this.enterActive();
    } else if (state === 'failed') {
      this.endCall(CALL_CONNECT_FAILED);
    } else if (state === 'closed') {
      this.endCall();
    }
  }

  private enterActive(): void {
    this.stopConnectTimer();
    this.setState({ ...this.current, phase: 'active' });
  }

  // ---- the native voice engine -------------------------------------------------------------

  private async startEngine(command: 'voice_start_offer' | 'voice_start_answer', args: Record<string, unknown>, state: string): Promise<void> {
    const generation = this.generation;
    this.engineStartedAt = this.now();
    this.engineCarries = true;
    this.setState({ ...this.current, nativeVoice: true, nativeState: state });
    try {
      await this.host.platform.invoke(command, args);
    } catch (error) {
      log(`${command} failed`, error);
      if (generation === this.generation) this.endCall(isMissingCommand(error) ? CALL_NEEDS_VOICE_ENGINE : CALL_CONNECT_FAILED);
      return;
    }
    if (generation !== this.generation) return;
    this.engineStarted = true;
    // A mute from before the start reached no engine; the user must not be heard anyway.
    if (this.isMuted) this.tellEngineMuted();
    const answer = this.engineAnswer;
    this.engineAnswer = null;
    if (answer !== null) this.passAnswer(answer);
    for (const candidate of this.engineCandidates.splice(0)) this.passCandidate(candidate);
  }

  private tellEngineMuted(): void {
    this.host.platform.invoke('voice_set_muted', { muted: this.isMuted }).catch((error: unknown) => log('could not mute the engine', error));
  }

  private passAnswer(sdp: string): void {
    this.host.platform.invoke('voice_set_remote_sdp', { sdp, sdpType: 'answer' }).catch((error: unknown) => log('the engine refused the answer', error));
  }

  private passCandidate(candidate: unknown): void {
    this.host.platform.invoke('voice_add_remote_ice', { candidateJson: JSON.stringify(candidate) }).catch(() => undefined);
  }

  private listenToEngine(): void {
    const on = (event: string, handler: (payload: unknown) => void) => {
      this.stopNativeEvents.push(
        this.host.platform.onNativeEvent(event, (payload) => {
          try {
            handler(payload);
          } catch (error) {
            log(`${event} could not be handled`, error);
          }
        }),
      );
    };
    on('voice://sdp', (payload) => {
      const sdp = nativeSdp(payload);
      if (!sdp || this.current.phase === 'idle') return;
      this.sendToCall({ t: sdp.type, kind: 'voice', sdp: { type: sdp.type, sdp: sdp.sdp } });
    });
    on('voice://ice', (payload) => {
      const candidate = nativeCandidate(payload);
      if (!candidate || this.current.phase === 'idle') return;
      this.sendToCall({ t: 'ice', kind: 'voice', candidate });
    });
    on('voice://state', (payload) => {
      const state = nativeState(payload);
      if (state === null || this.current.phase === 'idle') return;
      this.onEngineState(state);
    });
    on('voice://level', (payload) => {
      const levels = nativeLevels(payload);
      if (!levels || this.current.phase === 'idle') return;
      this.setState({ ...this.current, micLevel: this.isMuted ? 0 : levels.mic, incomingLevel: levels.incoming });
    });
  }

  private onEngineState(state: string): void {
    if (state === 'connected') {
      this.setState({ ...this.current, nativeState: state });
      if (this.current.phase === 'connecting') this.enterActive();
    } else if (state === 'failed') {
      this.endCall(CALL_CONNECT_FAILED);
    } else if (state === 'closed' || state === 'disconnected') {
      if (this.now() - this.engineStartedAt < ENGINE_SETTLE_MS) return;
      this.endCall(state === 'disconnected' ? CALL_DISCONNECTED : undefined);
    } else {
      this.setState({ ...this.current, nativeState: state });
    }
  }

  // ---- shared steps ------------------------------------------------------------------------

  /** The microphone (webview) or the engine's readiness (native host); throws the text to show. */
  private async openAudio(settings: VoiceSettings): Promise<MediaStream | null> {
    const platform = this.host.platform;
    if (this.native) {
      try {
        await platform.invoke('voice_set_prefs', voicePrefsArgs(settings));
      } catch (error) {
        // Other refusals are the engine's business; a shell without the engine cannot call.
        if (isMissingCommand(error)) throw new VoiceCallError(CALL_NEEDS_VOICE_ENGINE);
      }
      return null;
    }
    if (!platform.webrtc) throw new VoiceCallError(CALL_NEEDS_WEBRTC);
    try {
      return await platform.getUserMedia(microphoneConstraints(settings));
    } catch (error) {
      throw new VoiceCallError(captureErrorText('Microphone', error), 'mic');
    }
  }

  /** Local only, sends nothing. */
  private teardown(): void {
    this.generation++;
    clearTimeout(this.ringTimer);
    this.ringTimer = undefined;
    this.stopConnectTimer();
    if (this.native && this.current.phase !== 'idle') {
      this.host.platform.invoke('voice_hangup', {}).catch(() => undefined);
    }
    this.engineStarted = false;
    this.engineCarries = false;
    this.engineAnswer = null;
    this.engineCandidates = [];
    const link = this.link;
    this.link = null;
    link?.close();
    stopStream(this.mic);
    this.mic = null;
    this.remote = null;
    this.output.stop();
    this.call = null;
    if (this.current !== IDLE_VOICE) this.setState(IDLE_VOICE);
    this.host.forgetGameInvitation();
  }

  private startConnectTimer(): void {
    this.stopConnectTimer();
    const generation = this.generation;
    this.connectTimer = setTimeout(() => {
      if (generation !== this.generation || this.current.phase !== 'connecting') return;
      this.endCall(CALL_CONNECT_FAILED);
    }, CONNECT_TIMEOUT_MS);
  }

  private stopConnectTimer(): void {
    clearTimeout(this.connectTimer);
    this.connectTimer = undefined;
  }

  private setMuted(muted: boolean): void {
    this.isMuted = muted;
    for (const track of this.mic?.getAudioTracks() ?? []) track.enabled = !muted;
  }

  private sendToCall(message: SignalMessage): void {
    if (!this.call) return;
    this.host.send(this.call.room, this.call.peer, message);
  }

  private callState(phase: VoicePhase, peer: string, nativeState: string): VoiceState {
    return {
      phase,
      kind: 'voice',
      peer,
      nativeVoice: this.native,
      nativeState: this.native ? nativeState : '',
      micLevel: phase === 'connecting' ? this.current.micLevel : 0,
      incomingLevel: 0,
    };
  }

  private clearError(): void {
    if (this.current.phase === 'idle' && this.current.error !== undefined) this.setState(IDLE_VOICE);
  }

  /** The one place the state changes: sounds follow the phase, an error is shown once. */
  private setState(next: VoiceState): void {
    const previous = this.current;
    const before = previous.phase;
    this.current = next;
    const after = next.phase;
    const sounds = this.host.sounds;
    if (RINGING.has(after) && !RINGING.has(before)) play(() => sounds.ringtone(true));
    if (RINGING.has(before) && !RINGING.has(after)) play(() => sounds.ringtone(false));
    if (after === 'active' && before !== 'active') play(() => sounds.answerTone());
    if (after === 'idle' && (before === 'active' || before === 'connecting')) play(() => sounds.endTone());
    if (next.error !== undefined && next.error !== previous.error) this.host.toast({ text: next.error, level: 'error' });
    this.host.notify();
  }
}
