/** One published version as the Brisel server's release history lists it. */
export interface ReleaseEntry {
  readonly version: string;
  readonly date?: string;
  readonly notes: readonly string[];
}

export const HISTORY_PATH = '/update/history';

function entryOf(value: unknown): ReleaseEntry | null {
  if (typeof value !== 'object' || value === null) return null;
  const { version, date, notes } = value as Record<string, unknown>;
  if (typeof version !== 'string') return null;
  return {
    version,
    ...(typeof date === 'string' ? { date } : {}),
    notes: Array.isArray(notes) ? notes.filter((n): n is string => typeof n === 'string') : [],
  };
}

/** The history, newest as the server orders it; any failure or a non-success status is an empty list. */
export async function fetchReleaseHistory(request: (path: string) => Promise<Response>): Promise<ReleaseEntry[]> {
  try {
    const response = await request(HISTORY_PATH);
    if (!response.ok) return [];
    const body = (await response.json()) as { history?: unknown };
    if (!Array.isArray(body.history)) return [];
    return body.history.map(entryOf).filter((e): e is ReleaseEntry => e !== null);
  } catch {
    return [];
  }
}
