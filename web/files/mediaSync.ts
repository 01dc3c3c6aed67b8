// Listening and watching together: the players on screen by file url, the messages a local
// play, pause or seek sends, the "sync" every 2000 ms from the friend whose name sorts first,
// and what a received message does to the local player.
import { ChainedLoop } from '../messaging/loops/chainedLoop';

export const SYNC_INTERVAL_MS = 2000;
/** A received "play" moves the player only when it is further off than this (seconds). */
export const PLAY_TOLERANCE_S = 0.35;
/** A received "sync" moves the player only when it is further off than this (seconds). */
export const SYNC_TOLERANCE_S = 0.6;

export type MediaAction = 'play' | 'pause' | 'seek' | 'sync';

export interface MediaSyncMessage {
  readonly url: string;
  readonly action: MediaAction;
  /** Seconds: the sender's player time. */
  readonly position: number;
  /** The sender's clock, milliseconds since 1970. */
  readonly at: number;
}

export interface ReceiveStep {
  /** The time to seek to, or null to leave it. */
  readonly seekTo: number | null;
  readonly play: boolean;
  readonly pause: boolean;
}

/** What a received message does to a player now at `playerTime`, at local time `now` (ms). */
export function receiveStep(message: MediaSyncMessage, playerTime: number, now: number): ReceiveStep {
  const elapsed = (now - message.at) / 1000;
  const moving = message.action === 'play' || message.action === 'sync';
  const target = Math.max(0, moving ? message.position + elapsed : message.position);
  const diff = Math.abs(playerTime - target);
  switch (message.action) {
    case 'pause':
      return { seekTo: target, play: false, pause: true };
    case 'seek':
      return { seekTo: target, play: false, pause: false };
    case 'play':
      return { seekTo: diff > PLAY_TOLERANCE_S ? target : null, play: true, pause: false };
    case 'sync':
      return { seekTo: diff > SYNC_TOLERANCE_S ? target : null, play: false, pause: false };
  }
}

/** The part of a media element the synchronisation uses. */
export interface SyncedPlayer {
  currentTime: number;
  readonly paused: boolean;
  readonly ended: boolean;
  readonly seeking: boolean;
  play(): Promise<void> | void;
  pause(): void;
  addEventListener(type: string, listener: () => void): void;
  removeEventListener(type: string, listener: () => void): void;
}

export interface TogetherContext {
  readonly together: boolean;
  readonly room: string;
  readonly friend: string;
}

export interface MediaSyncDeps {
  readonly me: string;
  /** Sends to the current friend in the current room. */
  send(room: string, friend: string, message: MediaSyncMessage): void;
  readonly now?: () => number;
  /** The next display frame. */
  readonly nextFrame?: (run: () => void) => void;
  readonly intervalMs?: number;
}

const LOCAL_EVENTS: readonly [string, MediaAction][] = [
  ['play', 'play'],
  ['pause', 'pause'],
  ['seeked', 'seek'],
];

/**
 * The next display frame; a hidden window draws none, so a timer stands in after 500 ms rather
 * than leave the applying flag up until the window shows again.
 */
function nextDisplayFrame(run: () => void): void {
  let done = false;
  const once = () => {
    if (done) return;
    done = true;
    clearTimeout(timer);
    run();
  };
  const timer = setTimeout(once, 500);
  requestAnimationFrame(once);
}

export class MediaTogether {
  private readonly players = new Map<string, SyncedPlayer>();
  /** Players the user paused here and nobody has started since. */
  private readonly pausedHere = new WeakSet<SyncedPlayer>();
  private context: TogetherContext = { together: false, room: '', friend: '' };
  private applying = false;
  private loop: ChainedLoop | null = null;
  private readonly now: () => number;
  private readonly nextFrame: (run: () => void) => void;

  constructor(private readonly deps: MediaSyncDeps) {
    this.now = deps.now ?? Date.now;
    this.nextFrame = deps.nextFrame ?? nextDisplayFrame;
  }

  get isApplying(): boolean {
    return this.applying;
  }

  /** The room's `together`, the open room and its friend; starts or stops the "sync" timer. */
  setContext(context: TogetherContext): void {
    this.context = context;
    const leads = context.together && context.room !== '' && context.friend !== '' && this.deps.me < context.friend;
    if (leads && !this.loop) {
      this.loop = new ChainedLoop(async () => this.sendSyncs(), this.deps.intervalMs ?? SYNC_INTERVAL_MS);
      this.loop.start();
    } else if (!leads && this.loop) {
      this.loop.stop();
      this.loop = null;
    }
  }

  /**
   * A player shows the file at `url`; the last one registered for a url wins. The answer
   * removes it (only if it is still the registered one).
   */
  register(url: string, player: SyncedPlayer): () => void {
    this.players.set(url, player);
    const listeners = LOCAL_EVENTS.map(([type, action]) => {
      const listener = () => this.local(url, player, action);
      player.addEventListener(type, listener);
      return [type, listener] as const;
    });
    return () => {
      for (const [type, listener] of listeners) player.removeEventListener(type, listener);
      if (this.players.get(url) === player) this.players.delete(url);
    };
  }

  playerFor(url: string): SyncedPlayer | undefined {
    return this.players.get(url);
  }

  receive(message: MediaSyncMessage): void {
    if (!this.context.together) return;
    const player = this.players.get(message.url);
    if (!player) return;
    // A "sync" reaching a player the user paused here was sent before the friend saw that pause
    // (the friend sends none while paused): following it would leave the two players stopped as
    // far apart as the message took to arrive.
    if (message.action === 'sync' && player.paused && this.pausedHere.has(player)) return;
    this.applying = true;
    const step = receiveStep(message, player.currentTime, this.now());
    try {
      if (step.seekTo !== null) player.currentTime = step.seekTo;
      if (step.pause) player.pause();
      if (step.play) {
        this.pausedHere.delete(player);
        const started = player.play();
        if (started) started.catch(() => undefined); // a refused play is ignored
      }
    } finally {
      this.endApplying(player);
    }
  }

  dispose(): void {
    this.loop?.stop();
    this.loop = null;
    this.players.clear();
  }

  /** The flag drops at the next frame after the player's own events (a seek ends with "seeked"). */
  private endApplying(player: SyncedPlayer): void {
    const done = () => this.nextFrame(() => (this.applying = false));
    if (!player.seeking) {
      done();
      return;
    }
    const seeked = () => {
      player.removeEventListener('seeked', seeked);
      done();
    };
    player.addEventListener('seeked', seeked);
  }

  private local(url: string, player: SyncedPlayer, action: MediaAction): void {
    if (this.applying || !this.context.together) return;
    const { room, friend } = this.context;
    if (room === '' || friend === '') return;
    if (action === 'pause') this.pausedHere.add(player);
    else if (action === 'play') this.pausedHere.delete(player);
    this.deps.send(room, friend, { url, action, position: player.currentTime, at: this.now() });
  }

  private sendSyncs(): void {
    if (this.applying) return;
    const { room, friend, together } = this.context;
    if (!together || room === '' || friend === '') return;
    for (const [url, player] of this.players) {
      if (player.paused || player.ended || !(player.currentTime > 0)) continue;
      this.deps.send(room, friend, { url, action: 'sync', position: player.currentTime, at: this.now() });
    }
  }
}
