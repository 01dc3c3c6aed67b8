// The remote control of one main window: the agreement, the derived roles, and the lanes that
// exist exactly while a role holds (the send lane while capturing input, the receive lanes
// while injecting it). React views subscribe to the screen share and call in here.
import type { ScreenState, ToastRequest } from '../types';
import { capturesInput, ControlAgreement, type ControlledShare, injectsInput, type SendSignal, shareLive } from './controlAgreement';
import type { ControlNet } from './controlNet';
import { ControlReceiver } from './controlReceiver';
import { ControlSender } from './controlSender';
import { isControlShortcut, type ShortcutKey } from './controlShortcut';
import { ControlSurface } from './controlSurface';

export interface WatchedShare extends ControlledShare {
  subscribe(listener: () => void): () => void;
}

export interface RemoteControlOptions {
  readonly share: WatchedShare;
  readonly send: SendSignal;
  readonly me: string;
  readonly net: ControlNet;
  readonly toast: (request: ToastRequest) => void;
  readonly now?: () => number;
}

export class RemoteControl {
  readonly agreement: ControlAgreement;
  readonly sender: ControlSender;
  readonly receiver: ControlReceiver;
  readonly surface: ControlSurface;
  private readonly unsubscribe: () => void;
  private disposed = false;

  constructor(private readonly options: RemoteControlOptions) {
    const warn = (text: string) => options.toast({ text, level: 'error' });
    this.agreement = new ControlAgreement(options.share, options.send);
    this.sender = new ControlSender({ net: options.net, me: options.me, warn, ...(options.now ? { now: options.now } : {}) });
    this.receiver = new ControlReceiver({ net: options.net, me: options.me, warn });
    this.surface = new ControlSurface(this.sender, () => this.captures);
    this.unsubscribe = options.share.subscribe(() => this.sync());
    this.sync();
  }

  get state(): ScreenState {
    return this.options.share.state;
  }

  get captures(): boolean {
    return !this.disposed && capturesInput(this.state);
  }

  get injects(): boolean {
    return !this.disposed && injectsInput(this.state);
  }

  /**
   * The window's key press, ahead of every other handler: true when it was the control shortcut
   * and has been acted on (the caller consumes it).
   */
  shortcut(event: ShortcutKey): boolean {
    if (this.disposed || !shareLive(this.state) || !isControlShortcut(event)) return false;
    this.agreement.shortcut();
    return true;
  }

  /** The window closes or the page unloads: the lanes stop and held input is released. */
  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    this.unsubscribe();
    this.sender.stop();
    this.receiver.stop();
  }

  /** Starts, moves or stops each lane to match the roles. */
  private sync(): void {
    if (this.disposed) return;
    const state = this.state;
    if (this.captures) this.sender.start(state.room, state.peer);
    else this.sender.stop();
    if (this.injects) this.receiver.start(state.room);
    else this.receiver.stop();
  }
}
