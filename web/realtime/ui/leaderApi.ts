import { currentServerBase, serverRequest } from '../../server/serverClient';
import type { LeaderApi } from './callLeader';

function leaderOf(body: unknown): string | null {
  if (typeof body !== 'object' || body === null) return null;
  const value = (body as { call_leader?: unknown }).call_leader;
  return typeof value === 'string' ? value : value === null || value === undefined ? '' : null;
}

/** The call leader through the page's request wrapper. */
export const serverLeaderApi: LeaderApi = {
  async read(room) {
    const response = await serverRequest(`${currentServerBase()}/files/${encodeURIComponent(room)}`);
    if (!response.ok) throw new Error(`status ${response.status}`);
    const leader = leaderOf(await response.json());
    if (leader === null) throw new Error('no call_leader');
    return leader;
  },
  async write(room, name, on) {
    const response = await serverRequest(`${currentServerBase()}/files/${encodeURIComponent(room)}/leader`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ name, on }),
    });
    let body: unknown = null;
    try {
      body = await response.json();
    } catch {
      // not JSON: handled below
    }
    const error = typeof body === 'object' && body !== null ? (body as { error?: unknown }).error : undefined;
    if (!response.ok || (body as { ok?: unknown } | null)?.ok === false) {
      throw new Error(typeof error === 'string' && error !== '' ? error : "Couldn't change who leads the connection.");
    }
    const leader = leaderOf(body);
    if (leader === null) throw new Error("Couldn't change who leads the connection.");
    return leader;
  },
};
