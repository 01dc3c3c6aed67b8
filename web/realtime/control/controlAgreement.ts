// The agreement of a remote control session: asking (either side), accepting, refusing and
// ending. The phase lives in the screen share's state, so ending the share ends control first;
// this class only moves it and sends the agreement messages to the screen partner.
import type { ControlDirection, ControlPhase, ScreenState, SignalMessage } from '../types';

export const VIEWER_CONTROLS_PRESENTER: ControlDirection = 'viewer-controls-presenter';

/** What the agreement needs of the screen share. */
export interface ControlledShare {
  readonly state: ScreenState;
  setControl(phase: ControlPhase, direction?: ControlDirection): void;
}

export type SendSignal = (room: string, recipient: string, message: SignalMessage) => void;

export function phaseOf(state: ScreenState): ControlPhase {
  return state.controlPhase ?? 'idle';
}

export function shareLive(state: ScreenState): boolean {
  return state.presentingPhase !== 'idle' || state.viewingPhase !== 'idle';
}

/** The local side drives the friend's computer: it watches the friend's screen under active control. */
export function capturesInput(state: ScreenState): boolean {
  return phaseOf(state) === 'active' && state.controlDirection === VIEWER_CONTROLS_PRESENTER && state.viewingPhase === 'active';
}

/** The friend drives this computer: the local screen is shared under active control. */
export function injectsInput(state: ScreenState): boolean {
  return phaseOf(state) === 'active' && state.controlDirection === VIEWER_CONTROLS_PRESENTER && state.presentingPhase !== 'idle';
}

function directionOf(message: SignalMessage): ControlDirection | null {
  return message.direction === VIEWER_CONTROLS_PRESENTER ? VIEWER_CONTROLS_PRESENTER : null;
}

export class ControlAgreement {
  constructor(
    private readonly share: ControlledShare,
    private readonly send: SendSignal,
  ) {}

  get phase(): ControlPhase {
    return phaseOf(this.share.state);
  }

  /** "Request Control" by the watcher, "Give Control" by the presenter. */
  request(direction: ControlDirection = VIEWER_CONTROLS_PRESENTER): void {
    const state = this.share.state;
    if (!state.room || !state.peer || !shareLive(state)) return;
    this.share.setControl('requesting', direction);
    this.send(state.room, state.peer, { t: 'remote-control-request', direction });
  }

  accept(): void {
    const { room, peer, controlDirection: direction } = this.share.state;
    if (!room || !peer || !direction || this.phase !== 'incoming') return;
    this.share.setControl('active', direction);
    this.send(room, peer, { t: 'remote-control-accept', direction });
  }

  reject(): void {
    const { room, peer, controlDirection: direction } = this.share.state;
    if (!room || !peer || !direction) return;
    this.share.setControl('idle');
    this.send(room, peer, { t: 'remote-control-reject', direction });
  }

  /** Ends control or withdraws a request; always goes back to idle. */
  end(): void {
    const { room, peer, controlDirection: direction } = this.share.state;
    if (this.phase !== 'idle' || direction) this.share.setControl('idle');
    if (room && peer && direction) this.send(room, peer, { t: 'remote-control-end', direction });
  }

  /** Alt+C: accept what is offered, end what runs or is asked, else ask to drive the watched screen. */
  shortcut(): void {
    const phase = this.phase;
    if (phase === 'incoming') this.accept();
    else if (phase === 'active' || phase === 'requesting') this.end();
    else if (this.share.state.viewingPhase === 'active') this.request(VIEWER_CONTROLS_PRESENTER);
  }

  /** An agreement message; only from the screen partner in the screen room, and only where the phase allows it. */
  handle(room: string, sender: string, message: SignalMessage): void {
    const state = this.share.state;
    if (!state.room || !state.peer || room !== state.room || sender !== state.peer) return;
    const phase = this.phase;
    switch (message.t) {
      case 'remote-control-request': {
        const direction = directionOf(message);
        if (direction && phase !== 'incoming') this.share.setControl('incoming', direction);
        return;
      }
      case 'remote-control-accept': {
        const direction = directionOf(message);
        if (direction && phase === 'requesting') this.share.setControl('active', direction);
        return;
      }
      case 'remote-control-reject':
        if (phase === 'requesting' || phase === 'active') this.share.setControl('idle');
        return;
      case 'remote-control-end':
        if (phase !== 'idle') this.share.setControl('idle');
        return;
      default:
        return;
    }
  }
}
