import { shownName, type Friend } from '../messaging/api/types';
import { launchStep, type LaunchPorts } from './launchStep';
import { isTailnetAddress } from '../network/tailscaleSetup';

export interface SentInvitation {
  readonly gameId: string;
  readonly game: string;
  readonly friend: string;
}

export type PlayedGame = SentInvitation;

export interface ReceivedInvitation {
  readonly from: string;
  readonly gameId: string;
  readonly game: string;
}

/** The invitation messages of the realtime controller. */
export interface GameSignals {
  inviteGame(gameId: string, game: string): void;
  acceptGame(): void;
  rejectGame(): void;
  /** The friend the controller currently talks with ("" when none). */
  currentPeer(): string;
}

export interface GameSessionPorts extends LaunchPorts {
  stop(gameId: string): Promise<string>;
  openTailscaleSetup(friend: Friend): void;
  signals: GameSignals;
  /** The friend list, to find an inviter's address. */
  friends(): readonly Friend[];
}

export interface GameSessionState {
  /** The friend the Games dialog is open for, or null when closed. */
  readonly gamesFor: Friend | null;
  readonly sent: SentInvitation | null;
  readonly played: PlayedGame | null;
}

const CLOSED: GameSessionState = { gamesFor: null, sent: null, played: null };

/** The window's game state: the Games dialog, the sent invitation, the game being played. */
export class GameSession {
  private state: GameSessionState = CLOSED;
  private readonly listeners = new Set<() => void>();
  // Host launches under way: a first launch downloads for minutes, and the friend's
  // "game-accept" arriving meanwhile must not start the same game a second time.
  private readonly hosting = new Set<string>();
  // Host launches under way that a "game-reject" stopped: they never become the played game.
  private readonly calledOff = new Set<string>();

  constructor(private readonly ports: GameSessionPorts) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  snapshot = (): GameSessionState => this.state;

  /** The "Games" button: only for a friend who can be reached over the Tailnet. */
  openGames(friend: Friend): void {
    if (!isTailnetAddress(friend.ip)) {
      this.ports.openTailscaleSetup(friend);
      this.ports.toast(`Set up Tailscale with @${friend.name} first. Brisel will use the 100.x IP automatically after that.`);
      return;
    }
    this.set({ gamesFor: friend });
  }

  closeGames(): void {
    this.set({ gamesFor: null });
  }

  invite(shown: Friend, gameId: string, game: string): void {
    // The dialog keeps the record it opened with; the friend list may have a newer address since.
    const friend = this.ports.friends().find((f) => f.name === shown.name) ?? shown;
    if (!isTailnetAddress(friend.ip)) {
      this.set({ gamesFor: null });
      this.ports.openTailscaleSetup(friend);
      this.ports.toast(`@${friend.name} is not on your Tailnet yet. Finish the setup, then invite them again.`);
      return;
    }
    this.ports.signals.inviteGame(gameId, game);
    this.set({ gamesFor: null, sent: { gameId, game, friend: shownName(friend) } });
  }

  /** "Close" of the "Invite sent" dialog. */
  forgetSent(): void {
    this.set({ sent: null });
  }

  /** "Launch game" of the "Invite sent" dialog: the host starts without waiting for the answer. */
  async launchSent(): Promise<void> {
    const sent = this.state.sent;
    if (!sent) return;
    this.set({ sent: null });
    if (await this.host(sent.gameId, sent.game)) this.set({ played: sent });
  }

  /** "game-accept" arrived from the invited friend. */
  async accepted(gameId: string, game: string): Promise<void> {
    this.set({ sent: null });
    if (this.state.played?.gameId === gameId || this.hosting.has(gameId)) return;
    const friend = this.ports.signals.currentPeer() || 'friend';
    if (await this.host(gameId, game)) this.set({ played: { gameId, game, friend } });
  }

  /** A host launch; false when it failed or a "game-reject" called it off meanwhile. */
  private async host(gameId: string, game: string): Promise<boolean> {
    this.hosting.add(gameId);
    try {
      const started = await launchStep(this.ports, gameId, game, 'host');
      return started && !this.calledOff.has(gameId);
    } finally {
      this.hosting.delete(gameId);
      this.calledOff.delete(gameId);
    }
  }

  /** "game-reject" arrived: the invitation is over and a started game stops. */
  async declined(): Promise<void> {
    const played = this.state.played;
    this.set({ sent: null, played: null });
    // A host launch still downloading is stopped too (stop_game cancels it), or the declined
    // game would start on its own minutes later.
    const stopping = played ? [played.gameId] : [];
    for (const gameId of this.hosting) {
      this.calledOff.add(gameId);
      if (!stopping.includes(gameId)) stopping.push(gameId);
    }
    for (const gameId of stopping) {
      try {
        await this.ports.stop(gameId);
      } catch (reason) {
        const text = reason instanceof Error ? reason.message : '';
        this.ports.toast(text || "Couldn't stop declined game.", 'error');
      }
    }
  }

  /** "Play" on a received invitation: join the inviter's game at the inviter's Tailnet address. */
  async play(invitation: ReceivedInvitation): Promise<void> {
    const sender = this.ports.friends().find((f) => f.name === invitation.from) ?? { name: invitation.from };
    if (!isTailnetAddress(sender.ip)) {
      this.ports.openTailscaleSetup(sender);
      this.ports.toast(`@${invitation.from} does not have a Tailnet IP in Brisel yet. Finish Tailscale setup, then try again.`);
      return;
    }
    const ok = await launchStep(this.ports, invitation.gameId, invitation.game, 'join', sender.ip);
    if (!ok) {
      this.ports.signals.rejectGame();
      return;
    }
    this.ports.signals.acceptGame();
    this.set({ played: { gameId: invitation.gameId, game: invitation.game, friend: invitation.from } });
  }

  /** "Decline", or the "Game invite" dialog closed any other way. */
  decline(): void {
    this.ports.signals.rejectGame();
  }

  private set(change: Partial<GameSessionState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }
}

