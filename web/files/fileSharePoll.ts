// The one reader of the open room's file share: every 4 s while a room is open, every 2 s while
// the friend options are open, and again after every change the window makes. The file views,
// the agreements and the call leader all listen to it.
import { ChainedLoop } from '../messaging/loops/chainedLoop';

export const FILE_SHARE_POLL_MS = 4000;
export const FILE_SHARE_OPTIONS_POLL_MS = 2000;

export interface PollIntervals {
  readonly room: number;
  readonly options: number;
}

/** One answer of a read: `readId` counts the reads started, so a listener can tell an old one. */
export type ReadListener<T> = (room: string, value: T, readId: number) => void;

export class RoomPoll<T> {
  private room = '';
  private fast = false;
  private loop: ChainedLoop | null = null;
  private started = 0;
  private readonly listeners = new Set<ReadListener<T>>();

  constructor(
    private readonly read: (room: string) => Promise<T>,
    private readonly intervals: PollIntervals = { room: FILE_SHARE_POLL_MS, options: FILE_SHARE_OPTIONS_POLL_MS },
  ) {}

  currentRoom(): string {
    return this.room;
  }

  /** How many reads have started so far; the next one gets this number plus one. */
  readsStarted(): number {
    return this.started;
  }

  onRead(listener: ReadListener<T>): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Follows the open room ('' when none): reads it at once, then at the room pace. */
  follow(room: string): void {
    if (room === this.room) return;
    this.room = room;
    this.restart();
  }

  /** The friend options opened or closed: reads come faster while they are open. */
  optionsOpen(open: boolean): void {
    if (open === this.fast) return;
    this.fast = open;
    this.restart();
  }

  /** Reads now, beside the loop (after an upload, a deletion or an agreement change). */
  refresh(): Promise<void> {
    return this.room === '' ? Promise.resolve() : this.readOnce(this.room);
  }

  stop(): void {
    this.loop?.stop();
    this.loop = null;
    this.room = '';
    this.fast = false;
  }

  private restart(): void {
    this.loop?.stop();
    this.loop = null;
    const room = this.room;
    if (room === '') return;
    this.loop = new ChainedLoop(() => this.readOnce(room), this.fast ? this.intervals.options : this.intervals.room);
    this.loop.start();
  }

  private async readOnce(room: string): Promise<void> {
    const readId = ++this.started;
    let value: T;
    try {
      value = await this.read(room);
    } catch {
      return; // a failed read leaves the last value shown
    }
    if (room !== this.room) return;
    for (const listener of [...this.listeners]) listener(room, value, readId);
  }
}
