// Stand-ins for what a unit test cannot have: the server's mailboxes, WebRTC, capture devices and
// the desktop bridge. Each records what it was asked so tests can check what went out.
import { vi } from 'vitest';
import { emptyAnswer, type MailboxAnswer } from '../signaling/storedSignals';
import type { SignalTransport } from '../signaling/signalTransport';
import type { MediaKind, Pair, PeerEvents, PeerLink, RealtimePlatform, SignalMessage, StoredSignal } from '../types';

export interface SentSignal {
  readonly room: string;
  readonly recipient: string;
  readonly from: string;
  readonly payload: SignalMessage;
}

/**
 * The server's signaling mailboxes as the client sees them: ids increase per mailbox, a restart
 * empties every mailbox and starts ids at 1 again. `nextAnswers` replaces the next reads of a
 * mailbox with given answers (duplicates, garbage); `holdReads` keeps reads in flight.
 */
export class FakeMailboxes implements SignalTransport {
  readonly sent: SentSignal[] = [];
  readonly reads: Array<{ room: string; me: string; after: number }> = [];
  failing = false;
  private boxes = new Map<string, StoredSignal[]>();
  private nextIds = new Map<string, number>();
  private readonly scripted = new Map<string, MailboxAnswer[]>();
  private held: Array<() => void> | null = null;

  constructor(private readonly nowSeconds: () => number = () => Date.now() / 1000) {}

  /** Stores a message as the server would; `createdAt: null` leaves `created_at` out. */
  store(room: string, recipient: string, from: string, payload: SignalMessage, createdAt: number | null = this.nowSeconds()): number {
    const key = `${room}/${recipient}`;
    const id = this.nextIds.get(key) ?? 1;
    this.nextIds.set(key, id + 1);
    const message: StoredSignal = createdAt === null ? { id, from, payload } : { id, from, payload, created_at: createdAt };
    this.boxes.set(key, [...(this.boxes.get(key) ?? []), message]);
    return id;
  }

  restart(): void {
    this.boxes = new Map();
    this.nextIds = new Map();
  }

  nextAnswers(room: string, me: string, ...answers: MailboxAnswer[]): void {
    this.scripted.set(`${room}/${me}`, answers);
  }

  holdReads(): void {
    this.held = [];
  }

  releaseReads(): void {
    const held = this.held ?? [];
    this.held = null;
    for (const release of held) release();
  }

  send(room: string, recipient: string, from: string, payload: SignalMessage): void {
    this.sent.push({ room, recipient, from, payload });
    this.store(room, recipient, from, payload);
  }

  async read(room: string, me: string, after: number): Promise<MailboxAnswer> {
    this.reads.push({ room, me, after });
    if (this.held) await new Promise<void>((resolve) => this.held?.push(resolve));
    if (this.failing) return emptyAnswer(after);
    const key = `${room}/${me}`;
    const script = this.scripted.get(key);
    const scripted = script?.shift();
    if (scripted) return scripted;
    const box = this.boxes.get(key) ?? [];
    return { lastId: box.at(-1)?.id ?? 0, messages: box.filter((m) => m.id > after) };
  }

  /** What went out, as (recipient, t) pairs, for compact expectations. */
  sentTypes(): string[] {
    return this.sent.map((s) => `${s.recipient}:${s.payload.t}`);
  }
}

export interface FakeTrack {
  readonly kind: 'audio' | 'video';
  enabled: boolean;
  stopped: boolean;
  constraints: MediaTrackConstraints[];
  stop(): void;
  applyConstraints(constraints: MediaTrackConstraints): Promise<void>;
}

export function fakeTrack(kind: 'audio' | 'video' = 'audio'): FakeTrack {
  const track: FakeTrack = {
    kind,
    enabled: true,
    stopped: false,
    constraints: [],
    stop() {
      track.stopped = true;
    },
    async applyConstraints(constraints) {
      track.constraints.push(constraints);
    },
  };
  return track;
}

/** A stream of fake tracks; `tracks` lets a test see whether they were stopped. */
export function fakeStream(...tracks: FakeTrack[]): MediaStream & { tracks: FakeTrack[] } {
  const stream = {
    tracks,
    getTracks: () => [...tracks],
    getAudioTracks: () => tracks.filter((t) => t.kind === 'audio'),
    getVideoTracks: () => tracks.filter((t) => t.kind === 'video'),
    addTrack: (track: FakeTrack) => tracks.push(track),
  };
  return stream as unknown as MediaStream & { tracks: FakeTrack[] };
}

/**
 * A peer link that records each step; a step named in `failing` rejects. Given `send`, it sends
 * "offer" and "answer" as the real wrapper does once those steps succeed.
 */
export class FakePeerLink implements PeerLink {
  closed = false;
  closeCount = 0;
  readonly steps: string[] = [];
  readonly candidates: RTCIceCandidateInit[] = [];
  failing = new Set<string>();

  constructor(
    readonly pair: Pair,
    readonly kind: MediaKind,
    readonly events: PeerEvents,
    private readonly send?: (room: string, recipient: string, message: SignalMessage) => void,
  ) {}

  private async step(name: string): Promise<void> {
    this.steps.push(name);
    if (this.failing.has(name)) throw new Error(`${name} failed`);
  }

  addStream(): Promise<void> {
    return this.step('addStream');
  }
  async makeOffer(receiveVideo: boolean): Promise<void> {
    await this.step(`makeOffer:${receiveVideo}`);
    this.send?.(this.pair.room, this.pair.peer, { t: 'offer', kind: this.kind, sdp: { type: 'offer', sdp: 'fake offer' } });
  }
  async acceptOffer(sdp: RTCSessionDescriptionInit): Promise<void> {
    await this.step(`acceptOffer:${sdp.type}`);
    this.send?.(this.pair.room, this.pair.peer, { t: 'answer', kind: this.kind, sdp: { type: 'answer', sdp: 'fake answer' } });
  }
  takeAnswer(sdp: RTCSessionDescriptionInit): Promise<void> {
    return this.step(`takeAnswer:${sdp.type}`);
  }
  async addRemoteCandidate(candidate: RTCIceCandidateInit): Promise<void> {
    this.candidates.push(candidate);
  }
  close(): void {
    this.closeCount++;
    this.closed = true;
  }
}

export class FakePlatform implements RealtimePlatform {
  readonly microphones: Array<MediaStream & { tracks: FakeTrack[] }> = [];
  readonly constraints: MediaStreamConstraints[] = [];
  readonly invoked: Array<{ command: string; args: Record<string, unknown> }> = [];
  micError: { name: string } | null = null;
  /** Answers of native commands; a missing one is refused as the shell refuses unknown ones. */
  readonly commands = new Map<string, (args: Record<string, unknown>) => unknown>();
  private readonly nativeHandlers = new Map<string, Set<(payload: unknown) => void>>();

  constructor(
    readonly webrtc = true,
    readonly nativeMediaHost = false,
  ) {}

  async getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream> {
    this.constraints.push(constraints);
    if (this.micError) throw this.micError;
    const stream = fakeStream(fakeTrack('audio'));
    this.microphones.push(stream);
    return stream;
  }

  getDisplayMedia(): Promise<MediaStream> {
    return Promise.reject(new Error('no screen here'));
  }

  async invoke<T>(command: string, args: Record<string, unknown>): Promise<T> {
    this.invoked.push({ command, args });
    const handler = this.commands.get(command);
    if (!handler) throw new Error(`Unknown command "${command}".`);
    return handler(args) as T;
  }

  onNativeEvent(event: string, handler: (payload: unknown) => void): () => void {
    let set = this.nativeHandlers.get(event);
    if (!set) {
      set = new Set();
      this.nativeHandlers.set(event, set);
    }
    set.add(handler);
    return () => set.delete(handler);
  }

  emit(event: string, payload: unknown): void {
    for (const handler of this.nativeHandlers.get(event) ?? []) handler(payload);
  }

  listenerCount(): number {
    return [...this.nativeHandlers.values()].reduce((n, set) => n + set.size, 0);
  }

  commandNames(): string[] {
    return this.invoked.map((c) => c.command);
  }

  /** Every microphone opened so far has been stopped. */
  allMicrophonesStopped(): boolean {
    return this.microphones.every((s) => s.tracks.every((t) => t.stopped));
  }
}

export function recordingSounds() {
  return { ringtone: vi.fn<(on: boolean) => void>(), answerTone: vi.fn<() => void>(), endTone: vi.fn<() => void>() };
}
