import { currentServerBase, serverRequest } from '../server/serverClient';

/** A published game as the server lists it. */
export interface GameManifest {
  readonly game_id: string;
  readonly game: string;
  readonly version?: string;
}

export const GAMES_KEY = ['games'] as const;
export const GAMES_POLL_MS = 15_000;
export const GAMES_KEEP_MS = 30 * 60_000;

export async function fetchGames(): Promise<GameManifest[]> {
  const response = await serverRequest(`${currentServerBase()}/games/list`, { cache: 'no-store' });
  if (!response.ok) throw new Error(`Games list failed (${response.status})`);
  const body = (await response.json()) as { games?: unknown };
  return Array.isArray(body.games) ? (body.games as GameManifest[]) : [];
}
