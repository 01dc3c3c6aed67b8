import type { QueryClient } from '@tanstack/react-query';
import { detectGamePaths, detectGames, launchGame, publishGame, stopGame, type GameRole } from '../bridge/games';
import type { Friend } from '../messaging/api/types';
import type { RealtimeController } from '../realtime/controller/realtimeController';
import { showToast } from '../ui/toast/toastStore';
import { captureNativeDrops } from './dropCapture';
import { GameProgressStore } from './gameProgress';
import { GameSession } from './gameSession';
import { GAMES_KEY } from './gamesApi';
import { ImportSession } from './importSession';
import { networkDialogs } from '../network/networkDialogs';

export interface GamesWindow {
  readonly games: GameSession;
  readonly imports: ImportSession;
  readonly progress: GameProgressStore;
  start(): void;
  dispose(): void;
  /** The Import dialog took the window's native drops (developer identities only). */
  importOpened(): () => void;
}

let current: GamesWindow | null = null;

/** The entry point for other dialogs (the Tailscale setup's "Open Games"). */
export function openGamesDialog(friend: Friend): void {
  current?.games.openGames(friend);
}

/** "Open" on the Settings row "Import game" (developer identities only). */
export function openImportDialog(): void {
  current?.imports.show();
}

export function createGamesWindow(controller: RealtimeController, friends: () => readonly Friend[], queryClient: QueryClient): GamesWindow {
  const toast = (text: string, level?: 'info' | 'error') => void showToast(text, level ? { level } : {});
  const progress = new GameProgressStore();
  const launch = async (gameId: string, role: GameRole, hostIp?: string | null) => {
    try {
      return await launchGame(gameId, role, hostIp);
    } finally {
      progress.clear(gameId);
    }
  };
  const games = new GameSession({
    launch,
    stop: stopGame,
    toast,
    openTailscaleSetup: (friend) => networkDialogs.openTailscaleSetup(friend),
    friends,
    signals: {
      inviteGame: (gameId, game) => controller.inviteGame(gameId, game),
      acceptGame: () => controller.acceptGame(),
      rejectGame: () => controller.rejectGame(),
      currentPeer: () => controller.snapshot().pair.peer,
    },
  });
  const imports = new ImportSession({
    detect: detectGames,
    detectPaths: detectGamePaths,
    publish: publishGame,
    gamesChanged: () => void queryClient.invalidateQueries({ queryKey: GAMES_KEY }),
    toast,
    now: () => Date.now(),
  });
  const stops: Array<() => void> = [];
  const made: GamesWindow = {
    games,
    imports,
    progress,
    start() {
      if (stops.length > 0) return;
      controller.onGameLaunch = (gameId, game) => void games.accepted(gameId, game);
      controller.onGameDeclined = () => void games.declined();
      stops.push(progress.listen());
      current = made;
      // "Open Games" in the Tailscale setup dialog, once both sides have tailnet addresses.
      networkDialogs.openGames = (friend) => {
        if (friend) games.openGames(friend);
      };
      stops.push(() => {
        networkDialogs.openGames = () => undefined;
      });
    },
    dispose() {
      for (const stop of stops.splice(0)) stop();
      controller.onGameLaunch = undefined;
      controller.onGameDeclined = undefined;
      if (current === made) current = null;
    },
    importOpened() {
      return captureNativeDrops((event) => imports.native(event));
    },
  };
  return made;
}
