// The watching side's send lane: arming, the move throttle, the queue with its collapsing runs
// of moves, the 4 ms flush timer and 64-event batches, the fast-lane socket with its reconnect
// delays, and the fallback POSTs. It exists while the local side captures input.
// One POST at a time: two in flight can reach the server in either order, and a key's release
// relayed ahead of its press leaves the key held down on the shared computer. What is queued
// meanwhile goes when the answer comes, or after POST_WAIT_MS if none has come by then.
import type { ControlEvent } from './controlEvents';
import { type ControlNet, type ControlSocket, reconnectDelay, SOCKET_OPEN } from './controlNet';
import { CONTROL_TEXTS } from './controlTexts';

export const MOVE_INTERVAL_MS = 4;
export const FLUSH_DELAY_MS = 4;
export const BATCH_LIMIT = 64;
export const POST_WAIT_MS = 1000;

export interface ControlSenderOptions {
  readonly net: ControlNet;
  readonly me: string;
  readonly warn: (text: string) => void;
  readonly now?: () => number;
}

interface Target {
  readonly room: string;
  readonly presenter: string;
}

export class ControlSender {
  private target: Target | null = null;
  private queue: ControlEvent[] = [];
  private timer: ReturnType<typeof setTimeout> | undefined;
  private reopenTimer: ReturnType<typeof setTimeout> | undefined;
  private armedFlag = false;
  private lastMoveAt = Number.NEGATIVE_INFINITY;
  private warned = false;
  private socket: ControlSocket | null = null;
  /** The POST whose answer the next batch waits for; cleared by its answer or POST_WAIT_MS. */
  private inFlight: object | null = null;
  private postWaitTimer: ReturnType<typeof setTimeout> | undefined;
  private closes = 0;
  private readonly now: () => number;

  constructor(private readonly options: ControlSenderOptions) {
    this.now = options.now ?? (() => performance.now());
  }

  get active(): boolean {
    return this.target !== null;
  }

  get armed(): boolean {
    return this.armedFlag;
  }

  get queued(): readonly ControlEvent[] {
    return this.queue;
  }

  /** Capturing starts (or moves to another room or presenter): a fresh lane and warning. */
  start(room: string, presenter: string): void {
    if (this.target && this.target.room === room && this.target.presenter === presenter) return;
    this.stop();
    this.target = { room, presenter };
    this.warned = false;
    this.closes = 0;
    this.openSocket();
  }

  /** Capturing stops: the queue is dropped and the socket closed. */
  stop(): void {
    this.disarm();
    this.target = null;
    clearTimeout(this.reopenTimer);
    this.reopenTimer = undefined;
    clearTimeout(this.postWaitTimer);
    this.postWaitTimer = undefined;
    this.inFlight = null;
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      socket.onopen = socket.onclose = socket.onerror = socket.onmessage = null;
      try {
        socket.close();
      } catch {
        // already closed
      }
    }
  }

  arm(): void {
    if (this.target) this.armedFlag = true;
  }

  /** Drops every queued event and the pending flush. */
  disarm(): void {
    this.armedFlag = false;
    this.queue = [];
    clearTimeout(this.timer);
    this.timer = undefined;
  }

  /** A pointer move: at most one every 4 ms leaves. */
  move(x: number, y: number): void {
    const at = this.now();
    if (at - this.lastMoveAt < MOVE_INTERVAL_MS) return;
    this.lastMoveAt = at;
    this.send({ kind: 'move', x, y }, false);
  }

  send(event: ControlEvent, urgent: boolean): void {
    const target = this.target;
    if (!target || !this.armedFlag) return;
    if (this.fastLaneOpen() && this.queue.length === 0 && this.timer === undefined && this.inFlight === null) {
      this.sendFrame([event]);
      return;
    }
    const last = this.queue[this.queue.length - 1];
    if (event.kind === 'move' && last?.kind === 'move') this.queue[this.queue.length - 1] = event;
    else this.queue.push(event);
    if (urgent) {
      clearTimeout(this.timer);
      this.timer = undefined;
      this.flush();
    } else if (this.timer === undefined) {
      this.timer = setTimeout(() => this.flush(), FLUSH_DELAY_MS);
    }
  }

  private flush(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    const target = this.target;
    // Flushed again when the POST on its way is answered: nothing may overtake it.
    if (!target || this.queue.length === 0 || this.inFlight !== null) return;
    const batch = this.queue.splice(0, BATCH_LIMIT);
    // What did not fit goes with the next flush.
    if (this.queue.length > 0) this.timer = setTimeout(() => this.flush(), FLUSH_DELAY_MS);
    if (this.fastLaneOpen()) {
      this.sendFrame(batch);
      return;
    }
    this.post(target, batch);
  }

  private post(target: Target, batch: readonly ControlEvent[]): void {
    const post = {};
    this.inFlight = post;
    const done = () => {
      if (this.inFlight !== post) return;
      this.inFlight = null;
      clearTimeout(this.postWaitTimer);
      this.postWaitTimer = undefined;
      // A pending flush timer sends the rest on its own time.
      if (this.timer === undefined) this.flush();
    };
    this.postWaitTimer = setTimeout(done, POST_WAIT_MS);
    void this.options.net.post(target.room, target.presenter, this.options.me, batch).then((ok) => {
      if (!ok) this.warnOnce(CONTROL_TEXTS.notReaching);
      done();
    });
  }

  private fastLaneOpen(): boolean {
    return this.socket !== null && this.socket.readyState === SOCKET_OPEN;
  }

  private sendFrame(events: readonly ControlEvent[]): void {
    try {
      this.socket?.send(JSON.stringify({ events }));
    } catch {
      // a socket closing under the send loses this frame, as a failed post would
    }
  }

  private openSocket(): void {
    const target = this.target;
    if (!target) return;
    let socket: ControlSocket;
    try {
      socket = this.options.net.openSocket(target.room, target.presenter, this.options.me);
    } catch {
      this.socketClosed();
      return;
    }
    this.socket = socket;
    socket.onopen = () => {
      if (this.socket === socket) this.closes = 0;
    };
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.socket = null;
      this.socketClosed();
    };
    socket.onerror = () => undefined;
    socket.onmessage = () => undefined;
  }

  private socketClosed(): void {
    if (!this.target) return;
    this.closes += 1;
    if (this.closes >= 3) this.warnOnce(CONTROL_TEXTS.sendLaneReconnecting);
    this.reopenTimer = setTimeout(() => {
      this.reopenTimer = undefined;
      this.openSocket();
    }, reconnectDelay(this.closes));
  }

  private warnOnce(text: string): void {
    if (this.warned || !this.target) return;
    this.warned = true;
    this.options.warn(text);
  }
}
