// Which network dialog is open, so the friend options, the settings and (later) the game flows
// can open them; the dialogs themselves are drawn once by NetworkDialogs.
import type { Friend } from '../messaging/api/types';

export interface NetworkDialogsState {
  readonly connection: boolean;
  readonly tailscale: boolean;
  /** The Tailscale setup dialog's friend; null when none was given. */
  readonly tailscaleFriend: Friend | null;
  /** Bumped at each opening, so the dialog resets its copy label and checks again. */
  readonly tailscaleOpening: number;
  /** Bumped at each opening of the Connection check, which starts a check. */
  readonly connectionOpening: number;
}

export class NetworkDialogs {
  private state: NetworkDialogsState = {
    connection: false,
    tailscale: false,
    tailscaleFriend: null,
    tailscaleOpening: 0,
    connectionOpening: 0,
  };
  private readonly listeners = new Set<() => void>();
  /** Opens the game library; set by the games feature once it exists. */
  openGames: (friend: Friend | null) => void = () => undefined;

  snapshot = (): NetworkDialogsState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  openConnectionCheck(): void {
    this.patch({ connection: true, connectionOpening: this.state.connectionOpening + 1 });
  }

  openTailscaleSetup(friend: Friend | null): void {
    this.patch({ tailscale: true, tailscaleFriend: friend, tailscaleOpening: this.state.tailscaleOpening + 1 });
  }

  close(which: 'connection' | 'tailscale'): void {
    this.patch({ [which]: false });
  }

  private patch(change: Partial<NetworkDialogsState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}

/** The main window's dialogs. */
export const networkDialogs = new NetworkDialogs();
