import { onNativeEvent } from '../bridge/platform/nativeEvents';

/** A first launch's progress as the native launcher reports it on "game-progress". */
export interface GameProgress {
  readonly gameId: string;
  readonly phase: 'download' | 'unpack';
  readonly done: number;
  readonly total: number;
}

export const GAME_PROGRESS_EVENT = 'game-progress';

function asProgress(payload: unknown): GameProgress | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const r = payload as Record<string, unknown>;
  if (typeof r.gameId !== 'string' || (r.phase !== 'download' && r.phase !== 'unpack')) return null;
  const done = typeof r.done === 'number' && r.done >= 0 ? r.done : 0;
  const total = typeof r.total === 'number' && r.total >= 0 ? r.total : 0;
  return { gameId: r.gameId, phase: r.phase, done, total };
}

function megabytes(bytes: number): string {
  return (bytes / (1024 * 1024)).toFixed(1);
}

/** "Downloading 12.0 of 1024.0 MB (1%)", or "Unpacking…". */
export function progressText(progress: GameProgress): string {
  if (progress.phase === 'unpack') return 'Unpacking…';
  if (progress.total <= 0) return `Downloading ${megabytes(progress.done)} MB`;
  const percent = Math.min(100, Math.floor((progress.done * 100) / progress.total));
  return `Downloading ${megabytes(progress.done)} of ${megabytes(progress.total)} MB (${percent}%)`;
}

/** The latest progress per game, for the rows and the invitation dialogs; a finished launch clears it. */
export class GameProgressStore {
  private shown: ReadonlyMap<string, GameProgress> = new Map();
  private readonly listeners = new Set<() => void>();

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  snapshot = (): ReadonlyMap<string, GameProgress> => this.shown;

  take(payload: unknown): void {
    const progress = asProgress(payload);
    if (progress) this.update((m) => m.set(progress.gameId, progress));
  }

  clear(gameId: string): void {
    if (this.shown.has(gameId)) this.update((m) => m.delete(gameId));
  }

  listen(): () => void {
    return onNativeEvent(GAME_PROGRESS_EVENT, (payload) => this.take(payload));
  }

  private update(change: (map: Map<string, GameProgress>) => unknown): void {
    const next = new Map(this.shown);
    change(next);
    this.shown = next;
    for (const listener of this.listeners) listener();
  }
}
