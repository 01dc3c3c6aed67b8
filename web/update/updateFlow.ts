import type { UpdateCheck } from '../bridge/commandTypes';
import { readsAsUpToDate } from './upToDate';

export const CHECK_INTERVAL_MS = 300_000;
export const DIALOG_DELAY_MS = 700;
export const PROGRESS_TICK_MS = 450;
export const UP_TO_DATE = 'Up to date';

/** What the window shows of the self-update: the "!" flag, the install and its dialog. */
export interface UpdateState {
  /** The last successful check said a newer version waits. */
  readonly available: boolean;
  /** An installation runs (the "Update" button is disabled and spins). */
  readonly running: boolean;
  /** The chip beside "Update": "Up to date", an error text, or "" for none. */
  readonly status: string;
  readonly progress: number;
  readonly dialogText: string;
  readonly dialogOpen: boolean;
}

export interface UpdateFlowDeps {
  /** The shown version, passed to the wrappers ("v2.8.9"). */
  readonly current: string;
  check(current: string): Promise<UpdateCheck>;
  install(current: string): Promise<string>;
  /** The user's "Auto-update" setting, read when an answer arrives. */
  autoUpdate(): boolean;
  /** Told every check answer (the update ping plays on a change to true). */
  noteAvailability(available: boolean): void;
  /** The status toast; without a level the shared toast rule picks it. */
  toast(text: string, level?: 'error'): void;
  /** Why a call failed, as text ("" when it says nothing). */
  failureText(reason: unknown): string;
}

type Listener = () => void;

const INITIAL: UpdateState = { available: false, running: false, status: '', progress: 0, dialogText: '', dialogOpen: false };

/** The periodic check, auto-update and the install flow, as one plain object the views follow. */
export class UpdateFlow {
  private state: UpdateState = INITIAL;
  private readonly listeners = new Set<Listener>();
  private dialogTimer: ReturnType<typeof setTimeout> | undefined;
  private progressTimer: ReturnType<typeof setInterval> | undefined;

  constructor(private readonly deps: UpdateFlowDeps) {}

  getState = (): UpdateState => this.state;

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Checks at once and then every 300 s until the returned stop is called. */
  start(): () => void {
    void this.checkNow();
    const timer = setInterval(() => void this.checkNow(), CHECK_INTERVAL_MS);
    return () => clearInterval(timer);
  }

  async checkNow(): Promise<void> {
    let answer: UpdateCheck;
    try {
      answer = await this.deps.check(this.deps.current);
    } catch {
      return; // an unreachable channel changes nothing
    }
    const available = answer.available === true;
    this.set({ available, status: available && this.state.status === UP_TO_DATE ? '' : this.state.status });
    this.deps.noteAvailability(available);
    this.autoUpdateIfWanted();
  }

  /** Starts the installation without a click when the setting asks for it and one waits. */
  autoUpdateIfWanted(): void {
    if (this.state.available && !this.state.running && this.deps.autoUpdate()) void this.install();
  }

  async install(): Promise<void> {
    if (this.state.running) return;
    this.set({ running: true, status: '', progress: 8, dialogText: 'Checking for an update...' });
    this.dialogTimer = setTimeout(() => {
      if (this.state.running) this.set({ dialogOpen: true });
    }, DIALOG_DELAY_MS);
    this.progressTimer = setInterval(() => {
      const p = this.state.progress;
      this.set({ progress: Math.min(86, p + (p < 45 ? 5 : 2)) });
    }, PROGRESS_TICK_MS);

    let started = false;
    try {
      const answer = await this.deps.install(this.deps.current);
      this.stopTimers();
      if (readsAsUpToDate(answer)) {
        this.upToDate();
      } else {
        started = true;
        this.set({ progress: 100, dialogText: answer || 'Installing update. Brisel will close and reopen.' });
        this.deps.toast(answer || 'Update started.');
      }
    } catch (reason) {
      this.stopTimers();
      const text = this.deps.failureText(reason) || 'Update could not start.';
      if (readsAsUpToDate(text)) {
        this.upToDate();
      } else {
        this.set({ status: text, dialogText: text, progress: 100 });
        this.deps.toast(text, 'error');
      }
    }
    // A started update keeps the button disabled until the app exits.
    if (!started) this.set({ running: false });
  }

  /** The dialog's "Close": refused while an installation runs. */
  closeDialog(): void {
    if (!this.state.running) this.set({ dialogOpen: false });
  }

  private upToDate(): void {
    this.set({ available: false, status: UP_TO_DATE, dialogOpen: false, progress: 100, dialogText: UP_TO_DATE });
  }

  private stopTimers(): void {
    clearTimeout(this.dialogTimer);
    clearInterval(this.progressTimer);
    this.dialogTimer = undefined;
    this.progressTimer = undefined;
  }

  private set(change: Partial<UpdateState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }
}
