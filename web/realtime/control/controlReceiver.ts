// The sharing side's receive lanes: the fast-lane socket (batches handed on as they arrive) and
// the polling loop beside it (every 12 ms while the socket is down, a 250 ms re-check while it
// is up). They exist while the local side injects input; stopping releases whatever is held.
// Each relayed event is injected once, whichever lane brings it first: a key pressed twice on
// the shared computer is a different input, not a harmless repeat.
import { foreignEvents, highestId, NATIVE_BATCH_LIMIT, type RelayedEvent } from './controlEvents';
import { type ControlNet, type ControlSocket, reconnectDelay } from './controlNet';
import { CONTROL_TEXTS } from './controlTexts';
import { HeldInputs } from './heldInputs';
import { SeenEventIds } from './seenEventIds';

export const POLL_GAP_MS = 12;
export const SOCKET_RECHECK_MS = 250;

export interface ControlReceiverOptions {
  readonly net: ControlNet;
  readonly me: string;
  readonly warn: (text: string) => void;
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : '';
}

export class ControlReceiver {
  private room: string | null = null;
  private cursorValue = 0;
  private warned = false;
  private socket: ControlSocket | null = null;
  private socketOpen = false;
  /**
   * One read is still due although the socket is open: what was posted between the last poll and
   * the server adding the new socket to the mailbox reaches it by no frame.
   */
  private catchUp = false;
  private readonly seen = new SeenEventIds();
  private closes = 0;
  private reopenTimer: ReturnType<typeof setTimeout> | undefined;
  private pollTimer: ReturnType<typeof setTimeout> | undefined;
  /** Bumped by every start and stop, so a read or injection of an old run does not go on. */
  private run = 0;
  private readonly held = new HeldInputs();

  constructor(private readonly options: ControlReceiverOptions) {}

  get active(): boolean {
    return this.room !== null;
  }

  get cursor(): number {
    return this.cursorValue;
  }

  get fastLaneOpen(): boolean {
    return this.socketOpen;
  }

  /** Injecting starts (or the screen room changed): a new socket, cursor 0, a fresh warning. */
  start(room: string): void {
    if (this.room === room) return;
    this.stop();
    this.room = room;
    this.cursorValue = 0;
    this.seen.clear();
    this.catchUp = false;
    this.warned = false;
    this.closes = 0;
    this.openSocket();
    void this.poll(this.run);
  }

  /** Injecting stops: the lanes end and every held key and button is released. */
  stop(): void {
    this.run += 1;
    this.room = null;
    clearTimeout(this.reopenTimer);
    clearTimeout(this.pollTimer);
    this.reopenTimer = this.pollTimer = undefined;
    this.closeSocket();
    const releases = this.held.releaseAll();
    if (releases.length > 0) void this.handOn(releases);
  }

  private closeSocket(): void {
    const socket = this.socket;
    this.socket = null;
    this.socketOpen = false;
    if (!socket) return;
    socket.onopen = socket.onclose = socket.onerror = socket.onmessage = null;
    try {
      socket.close();
    } catch {
      // already closed
    }
  }

  private openSocket(): void {
    const room = this.room;
    if (room === null) return;
    let socket: ControlSocket;
    try {
      socket = this.options.net.openSocket(room, this.options.me, this.options.me);
    } catch {
      this.socketClosed();
      return;
    }
    this.socket = socket;
    socket.onopen = () => {
      if (this.socket !== socket) return;
      this.closes = 0;
      this.socketOpen = true;
      this.catchUp = true;
    };
    socket.onmessage = (event) => {
      if (this.socket === socket) this.onFrame(event.data);
    };
    socket.onclose = () => {
      if (this.socket !== socket) return;
      this.socket = null;
      this.socketOpen = false;
      this.socketClosed();
    };
    socket.onerror = () => undefined;
  }

  private socketClosed(): void {
    if (this.room === null) return;
    this.closes += 1;
    if (this.closes >= 3) this.warnOnce(CONTROL_TEXTS.receiveLaneReconnecting);
    this.reopenTimer = setTimeout(() => {
      this.reopenTimer = undefined;
      this.openSocket();
    }, reconnectDelay(this.closes));
  }

  private onFrame(data: unknown): void {
    if (typeof data !== 'string') return;
    let frame: unknown;
    try {
      frame = JSON.parse(data);
    } catch {
      return;
    }
    const events = this.unseen(foreignEvents((frame as { events?: unknown } | null)?.events, this.options.me));
    this.cursorValue = highestId(events, this.cursorValue);
    // Not awaited: the native command takes overlapping batches one after the other.
    if (events.length > 0) void this.inject(events);
  }

  private async poll(run: number): Promise<void> {
    const room = this.room;
    if (run !== this.run || room === null) return;
    if (this.socketOpen && !this.catchUp) {
      this.pollTimer = setTimeout(() => void this.poll(run), SOCKET_RECHECK_MS);
      return;
    }
    this.catchUp = false;
    const after = this.cursorValue;
    const answer = await this.options.net.read(room, this.options.me, after);
    if (run !== this.run) return;
    if (answer && answer.lastId < after) {
      // The server's mailbox started again (a restart): its ids begin at 1 again.
      this.cursorValue = 0;
      this.seen.clear();
      this.catchUp = true;
    } else {
      if (answer && answer.lastId > this.cursorValue) this.cursorValue = answer.lastId;
      // Frames that came while the read was on its way may already have brought some of these.
      const events = this.unseen(foreignEvents(answer?.events, this.options.me));
      if (events.length > 0) await this.inject(events);
    }
    if (run !== this.run) return;
    this.pollTimer = setTimeout(() => void this.poll(run), POLL_GAP_MS);
  }

  /** The events not handed on before; one without an id cannot be recognised and goes on. */
  private unseen(events: readonly RelayedEvent[]): RelayedEvent[] {
    return events.filter(({ id }) => typeof id !== 'number' || !Number.isFinite(id) || this.seen.admit(id));
  }

  /** Tracks what will be held, then hands the batch on in pieces the command injects whole. */
  private inject(events: readonly RelayedEvent[]): Promise<void> {
    this.held.track(events);
    return this.handOn(events);
  }

  private async handOn(events: readonly RelayedEvent[]): Promise<void> {
    // A failure is reported to the run that handed the batch on, not to a later one.
    const run = this.run;
    const pieces: Array<Promise<void>> = [];
    for (let start = 0; start < events.length; start += NATIVE_BATCH_LIMIT) {
      const piece = events.slice(start, start + NATIVE_BATCH_LIMIT);
      let call: Promise<unknown>;
      try {
        // Invoked now, in arrival order: the command keeps the order of its invocations.
        call = Promise.resolve(this.options.net.inject(piece));
      } catch (error) {
        call = Promise.reject(error);
      }
      pieces.push(
        call.then(
          () => undefined,
          (error: unknown) => {
            if (run === this.run) this.warnOnce(errorText(error) || CONTROL_TEXTS.injectionRejected);
          },
        ),
      );
    }
    await Promise.all(pieces);
  }

  private warnOnce(text: string): void {
    if (this.warned) return;
    this.warned = true;
    this.options.warn(text);
  }
}
