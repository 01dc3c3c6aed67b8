// The open conversation's file share: the one poll of GET /files/{room}, the state the views
// show, deleting, the two agreements, and the toasts that tell when the friend changed theirs.
import type { ToastLevel } from '../ui/toast/toastLevel';
import { grantToast, togetherToast } from './agreementTexts';
import type { AgreementFeature, FileShareApi } from './fileShareApi';
import { RoomPoll, type PollIntervals } from './fileSharePoll';
import { EMPTY_FILE_SHARE, type FileShareState, type GrantMap, type SharedFile } from './fileShareState';

export interface FileShareSnapshot {
  readonly room: string;
  readonly friend: string;
  readonly state: FileShareState;
}

/** An own chat message that carried a file. */
export interface FileMessageRef {
  readonly id: number;
  readonly url: string;
}

export interface FileShareWatchDeps {
  readonly me: string;
  readonly api: FileShareApi;
  toast(text: string, level?: ToastLevel): void;
  /** The own chat messages of the room that carry a file. */
  ownFileMessages(room: string): readonly FileMessageRef[];
  deleteMessage(room: string, id: number): Promise<unknown>;
  /** Stores a per-friend preference (`togetherMode`, `allowSharedDelete`) where settings live. */
  storePreference?(friend: string, key: 'togetherMode' | 'allowSharedDelete', value: boolean): void;
  readonly intervals?: PollIntervals;
}

const DELETE_FAILED = 'Delete failed';
const DELETE_ALL_FAILED = 'Delete all failed';

export class FileShareWatch {
  readonly poll: RoomPoll<FileShareState>;
  private current: FileShareSnapshot = { room: '', friend: '', state: EMPTY_FILE_SHARE };
  private readonly listeners = new Set<() => void>();
  /** Reads started before a local change are not taken: they would put the old value back. */
  private firstFreshRead = 1;
  /** What the once-per-change toasts last saw, per room. */
  private seen = { room: '', together: false, grant: false, known: false };

  constructor(private readonly deps: FileShareWatchDeps) {
    this.poll = new RoomPoll((room) => deps.api.state(room), deps.intervals);
    this.poll.onRead((room, state, readId) => {
      if (room === this.current.room && readId >= this.firstFreshRead) this.take(state);
    });
  }

  snapshot = (): FileShareSnapshot => this.current;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The open conversation ('' room when none). */
  follow(room: string, friend: string): void {
    if (room === this.current.room) {
      if (friend !== this.current.friend) this.publish({ ...this.current, friend });
      return;
    }
    this.firstFreshRead = this.poll.readsStarted() + 1;
    this.seen = { room, together: false, grant: false, known: false };
    this.publish({ room, friend, state: EMPTY_FILE_SHARE });
    this.poll.follow(room);
  }

  optionsOpen(open: boolean): void {
    this.poll.optionsOpen(open);
  }

  refresh(): Promise<void> {
    return this.poll.refresh();
  }

  stop(): void {
    this.poll.stop();
  }

  // ---- deleting ----

  async deleteFile(file: SharedFile): Promise<boolean> {
    const { room } = this.current;
    if (room === '') return false;
    let answer;
    try {
      answer = await this.deps.api.deleteFile(room, file.name, this.deps.me);
    } catch {
      answer = { ok: false };
    }
    if (!answer.ok) {
      this.deps.toast(answer.error || DELETE_FAILED, 'error');
      return false;
    }
    const listed = this.current.state.files.find((f) => f.name === file.name);
    const url = listed?.url ?? `/files/${room}/${file.name}`;
    await this.refresh();
    for (const message of this.deps.ownFileMessages(room)) {
      if (message.url === url) await this.deps.deleteMessage(room, message.id).catch(() => undefined);
    }
    return true;
  }

  async deleteAll(): Promise<void> {
    const { room } = this.current;
    if (room === '') return;
    let answer;
    try {
      answer = await this.deps.api.clear(room, this.deps.me);
    } catch {
      answer = { ok: false };
    }
    if (!answer.ok) {
      this.deps.toast(answer.error || DELETE_ALL_FAILED, 'error');
      return;
    }
    await this.refresh();
  }

  // ---- agreements ----

  /** "Listen / watch together": turning it off also clears the friend's flag locally. */
  async setTogether(on: boolean): Promise<void> {
    const { room, friend, state } = this.current;
    if (room === '') return;
    const local: Record<string, boolean> = { ...state.together_grants, [this.deps.me]: on };
    if (!on) local[friend] = false;
    this.changeLocally({ together_grants: local, together: on && local[friend] === true });
    this.deps.storePreference?.(friend, 'togetherMode', on);
    await this.sendGrant(room, on, 'together_grants');
  }

  /** "Let my friends remove my shared files". */
  async setAllowDelete(on: boolean): Promise<void> {
    const { room, friend, state } = this.current;
    if (room === '') return;
    this.changeLocally({ grants: { ...state.grants, [this.deps.me]: on } });
    this.deps.storePreference?.(friend, 'allowSharedDelete', on);
    await this.sendGrant(room, on, 'file_share_grants');
  }

  /** The banner's "Accept" and "Decline": the request, then a refresh. */
  async answerTogether(accept: boolean): Promise<void> {
    const { room } = this.current;
    if (room === '') return;
    await this.deps.api.grant(room, this.deps.me, accept, 'together_grants').catch(() => null);
    await this.refresh();
  }

  private async sendGrant(room: string, allow: boolean, feature: AgreementFeature): Promise<void> {
    let grants: GrantMap | null = null;
    try {
      grants = await this.deps.api.grant(room, this.deps.me, allow, feature);
    } catch {
      // the refresh below shows what the server kept
    }
    if (grants && room === this.current.room) {
      const key = feature === 'together_grants' ? 'together_grants' : 'grants';
      this.changeLocally({ [key]: grants });
    }
    await this.refresh();
  }

  private changeLocally(change: Partial<FileShareState>): void {
    this.firstFreshRead = this.poll.readsStarted() + 1;
    this.take({ ...this.current.state, ...change });
  }

  private take(state: FileShareState): void {
    this.notice(state);
    if (JSON.stringify(state) === JSON.stringify(this.current.state)) return;
    this.publish({ ...this.current, state });
  }

  /**
   * Once per change: the friend asks to be together (also when the room opens with the request
   * waiting, as its banner appears), the friend's grant turns on (a grant older than the first
   * read of the room is no news).
   */
  private notice(state: FileShareState): void {
    const { friend, room } = this.current;
    if (friend === '' || this.seen.room !== room) return;
    const asks = state.together_grants[friend] === true && state.together_grants[this.deps.me] !== true;
    const lets = state.grants[friend] === true;
    if (asks && !this.seen.together) this.deps.toast(togetherToast(friend), 'info');
    if (lets && !this.seen.grant && this.seen.known) this.deps.toast(grantToast(friend), 'info');
    this.seen = { room, together: asks, grant: lets, known: true };
  }

  private publish(next: FileShareSnapshot): void {
    this.current = next;
    for (const listener of [...this.listeners]) listener();
  }
}
