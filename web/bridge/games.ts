import { currentServerBase, withServerAccess } from '../server/serverClient';
import type { DetectedGame, PublishAnswer } from './commandTypes';
import { invokeCommand, isDesktopShell } from './nativeBridge';

export type GameRole = 'solo' | 'host' | 'join';

export async function detectGames(): Promise<DetectedGame[]> {
  if (!isDesktopShell()) return [];
  return invokeCommand<DetectedGame[]>('detect_games');
}

export async function detectGamePaths(paths: readonly string[]): Promise<DetectedGame[]> {
  if (!isDesktopShell() || paths.length === 0) return [];
  return invokeCommand<DetectedGame[]>('detect_game_paths', { paths });
}

export async function publishGame(projectPath: string, name: string): Promise<PublishAnswer> {
  if (!isDesktopShell()) return { ok: false, message: 'Game import only works in the desktop app' };
  return invokeCommand<PublishAnswer>('publish_game', { projectPath, name });
}

/** The address of a game's manifest on the current server, with the invite and session parameters. */
export function gameManifestAddress(gameId: string): string {
  return withServerAccess(`${currentServerBase()}/games/manifest/${encodeURIComponent(gameId)}.json`);
}

/**
 * Installs (when needed) and starts a published game. In a plain browser nothing can be
 * started, so the game's manifest opens in a new tab instead.
 */
export async function launchGame(gameId: string, role: GameRole | string = 'solo', hostIp?: string | null): Promise<string> {
  if (!isDesktopShell()) {
    window.open(gameManifestAddress(gameId), '_blank');
    return 'Opened game manifest';
  }
  return invokeCommand<string>('launch_game', { gameId, role, hostIp: hostIp ? hostIp : null });
}

export async function stopGame(gameId: string): Promise<string> {
  if (!isDesktopShell()) return 'Stopped game';
  return invokeCommand<string>('stop_game', { gameId });
}
