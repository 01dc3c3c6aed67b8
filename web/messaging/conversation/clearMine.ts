import type { ClearAnswer, Message, OkAnswer } from '../api/types';

export interface ClearMineResult {
  readonly ok: boolean;
  readonly deleted: number;
  readonly error?: string;
}

export interface ClearMineDeps {
  clear(): Promise<ClearAnswer>;
  deleteOne(id: number): Promise<OkAnswer>;
  /** Reads the conversation again; its failure does not change the result. */
  refresh(): Promise<unknown>;
}

const FALLBACK_ERROR = 'Could not clear messages';

/**
 * Deletes all of my messages in the room: the server's clear when it accepts it, otherwise my
 * shown messages one at a time.
 */
export async function clearMine(room: string | null, mine: readonly Message[], deps: ClearMineDeps): Promise<ClearMineResult> {
  if (room === null) return { ok: false, deleted: 0 };
  let answer: ClearAnswer;
  try {
    answer = await deps.clear();
  } catch {
    answer = { ok: false, deleted: 0 };
  }
  if (answer.ok) {
    await deps.refresh().catch(() => undefined);
    return answer;
  }
  let deleted = 0;
  let firstDeleteError: string | undefined;
  for (const message of mine) {
    let result: OkAnswer;
    try {
      result = await deps.deleteOne(message.id);
    } catch {
      result = { ok: false };
    }
    if (result.ok) deleted++;
    else firstDeleteError ??= result.error;
  }
  await deps.refresh().catch(() => undefined);
  if (deleted > 0 || mine.length === 0) return { ok: true, deleted };
  return { ok: false, deleted, error: answer.error || firstDeleteError || FALLBACK_ERROR };
}

/** The toast after "Clear mine": how many went, or the error. */
export function clearMineToast(result: ClearMineResult): { text: string; level: 'info' | 'error' } {
  if (!result.ok) return { text: result.error || FALLBACK_ERROR, level: 'error' };
  const n = result.deleted || 0;
  return { text: `${n} ${n === 1 ? 'sent message deleted' : 'sent messages deleted'}`, level: 'info' };
}
