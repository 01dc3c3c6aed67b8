// Stand-ins for what a unit test cannot have: the server's control WebSocket and HTTP mailbox
// and the desktop bridge's injection. Each records what it was asked.
import type { ControlEvent, RelayedEvent } from './controlEvents';
import type { ControlNet, ControlRead, ControlSocket } from './controlNet';

export class FakeSocket implements ControlSocket {
  readyState = 0;
  readonly sent: unknown[] = [];
  closedByClient = false;
  onopen: ((event: unknown) => void) | null = null;
  onclose: ((event: unknown) => void) | null = null;
  onerror: ((event: unknown) => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;

  constructor(
    readonly room: string,
    readonly target: string,
    readonly me: string,
    readonly openedAt: number,
  ) {}

  send(data: string): void {
    if (this.readyState !== 1) throw new Error('socket is not open');
    this.sent.push(JSON.parse(data));
  }

  close(): void {
    this.closedByClient = true;
    this.readyState = 3;
  }

  /** The server took the connection. */
  open(): void {
    this.readyState = 1;
    this.onopen?.({});
  }

  /** The server (or the network) dropped it. */
  drop(): void {
    this.readyState = 3;
    this.onclose?.({});
  }

  frame(data: unknown): void {
    this.onmessage?.({ data: typeof data === 'string' ? data : JSON.stringify(data) });
  }
}

export class FakeControlNet implements ControlNet {
  readonly sockets: FakeSocket[] = [];
  readonly posts: Array<{ room: string; target: string; me: string; events: ControlEvent[] }> = [];
  readonly reads: Array<{ room: string; target: string; after: number }> = [];
  readonly injected: RelayedEvent[][] = [];
  postOk = true;
  /** Answers of the next reads, in order; afterwards an empty mailbox at the cursor. */
  readAnswers: Array<ControlRead | null> = [];
  injectFailure: unknown = null;
  /** While set, posts wait until `answerHeldPost` gives their outcome (a slow server). */
  holdPosts = false;
  private readonly heldPosts: Array<(ok: boolean) => void> = [];
  /** While set, reads wait until `answerHeldRead` gives their answer (a slow server). */
  holdReads = false;
  private readonly heldReads: Array<(answer: ControlRead | null) => void> = [];

  constructor(private readonly clock: () => number = () => Date.now()) {}

  get lastSocket(): FakeSocket | undefined {
    return this.sockets[this.sockets.length - 1];
  }

  openSocket(room: string, target: string, me: string): ControlSocket {
    const socket = new FakeSocket(room, target, me, this.clock());
    this.sockets.push(socket);
    return socket;
  }

  post(room: string, target: string, me: string, events: readonly ControlEvent[]): Promise<boolean> {
    this.posts.push({ room, target, me, events: [...events] });
    if (this.holdPosts) return new Promise((resolve) => this.heldPosts.push(resolve));
    return Promise.resolve(this.postOk);
  }

  read(room: string, target: string, after: number): Promise<ControlRead | null> {
    this.reads.push({ room, target, after });
    if (this.holdReads) return new Promise((resolve) => this.heldReads.push(resolve));
    const answer = this.readAnswers.length > 0 ? this.readAnswers.shift()! : { lastId: after, events: [] };
    return Promise.resolve(answer);
  }

  /** The oldest held post gets its outcome. */
  answerHeldPost(ok = true): void {
    const resolve = this.heldPosts.shift();
    if (!resolve) throw new Error('no post is waiting');
    resolve(ok);
  }

  /** The oldest held read gets its answer. */
  answerHeldRead(answer: ControlRead | null): void {
    const resolve = this.heldReads.shift();
    if (!resolve) throw new Error('no read is waiting');
    resolve(answer);
  }

  inject(events: readonly RelayedEvent[]): Promise<unknown> {
    this.injected.push([...events]);
    if (this.injectFailure !== null) return Promise.reject(this.injectFailure);
    return Promise.resolve('remote input batch applied');
  }
}
