export const ONLINE_WINDOW_S = 90;

/** Online: a heartbeat seen less than 90 s ago (no or zero `last_seen` is offline). */
export function isOnline(lastSeen: number | undefined, nowMs: number = Date.now()): boolean {
  if (lastSeen === undefined || lastSeen === 0 || !Number.isFinite(lastSeen)) return false;
  return nowMs / 1000 - lastSeen < ONLINE_WINDOW_S;
}
