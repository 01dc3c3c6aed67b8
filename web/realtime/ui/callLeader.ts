// Who leads the connection of a room's voice calls: read with the room's file-share state
// (`call_leader`), every 4 s while the room is open and every 2 s while the friend options are
// open; switched with POST /files/{room}/leader. The controller hears every value. In the window
// the reads are those of the file share's one poll; alone (tests) it keeps a poll of its own.
import { RoomPoll, type ReadListener } from '../../files/fileSharePoll';

export const LEADER_POLL_MS = 4000;
export const LEADER_OPTIONS_POLL_MS = 2000;

export interface LeaderApi {
  /** The room's `call_leader` (empty when none); rejects when it could not be read. */
  read(room: string): Promise<string>;
  /** Answers the new `call_leader`; rejects with the text to show. */
  write(room: string, name: string, on: boolean): Promise<string>;
}

/** Where the leader values come from: a poll of the room, or a view of the file share's. */
export interface LeaderSource {
  follow(room: string): void;
  optionsOpen(open: boolean): void;
  readsStarted(): number;
  onRead(listener: ReadListener<string>): () => void;
}

export interface LeaderSnapshot {
  readonly room: string;
  readonly leader: string;
  readonly saving: boolean;
}

export class CallLeaderWatch {
  private state: LeaderSnapshot = { room: '', leader: '', saving: false };
  private readonly listeners = new Set<() => void>();
  private readonly source: LeaderSource;
  /** Bumped by every switch and room change, so an answer sent before cannot put back an old value. */
  private version = 0;
  /** Reads started before the last switch or room change are not taken. */
  private firstFreshRead = 1;

  constructor(
    private readonly me: string,
    private readonly api: LeaderApi,
    private readonly setLeader: (name: string) => void,
    private readonly failed: (text: string) => void,
    source: { room: number; options: number } | LeaderSource = { room: LEADER_POLL_MS, options: LEADER_OPTIONS_POLL_MS },
  ) {
    this.source = 'follow' in source ? source : new RoomPoll((room) => this.api.read(room), source);
    this.source.onRead((room, leader, readId) => {
      if (readId >= this.firstFreshRead && !this.state.saving) this.take(room, leader, false);
    });
  }

  snapshot = (): LeaderSnapshot => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Follows the open room ('' when none); a new room starts without a leader until read. */
  follow(room: string): void {
    if (room === this.state.room) return;
    this.version++;
    this.firstFreshRead = this.source.readsStarted() + 1;
    this.patch({ room, leader: '', saving: false });
    this.setLeader('');
    this.source.follow(room);
  }

  /** The friend options dialog opened or closed: reads come faster while it is open. */
  optionsOpen(open: boolean): void {
    this.source.optionsOpen(open);
  }

  /** The "I lead the connection" switch: shown at once, then the server's answer replaces it. */
  async switchTo(on: boolean): Promise<void> {
    const room = this.state.room;
    if (room === '') return;
    const before = this.state.leader;
    const version = ++this.version;
    this.firstFreshRead = this.source.readsStarted() + 1;
    this.take(room, on ? this.me : before === this.me ? '' : before, true);
    try {
      const answer = await this.api.write(room, this.me, on);
      if (version === this.version) this.take(room, answer, false);
    } catch (reason) {
      if (version !== this.version) return;
      this.take(room, before, false);
      this.failed(reason instanceof Error && reason.message ? reason.message : "Couldn't change who leads the connection.");
    }
  }

  stop(): void {
    this.follow('');
    this.source.optionsOpen(false);
  }

  private take(room: string, leader: string, saving: boolean): void {
    if (room !== this.state.room) return;
    const changed = leader !== this.state.leader;
    if (changed || saving !== this.state.saving) this.patch({ leader, saving });
    if (changed) this.setLeader(leader);
  }

  private patch(change: Partial<LeaderSnapshot>): void {
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}

/** The three texts under the switch. */
export function leaderText(leader: string, me: string, friend: string): string {
  if (leader === me) return "On — you always start the connection, whoever taps Call. Good when calls only connect when you're the caller.";
  if (leader !== '' && leader === friend) return `@${friend} is set to lead the connection.`;
  return 'Off. Turn on if calls only work one way — then you always start the connection, so this friend can call you and still get through.';
}
