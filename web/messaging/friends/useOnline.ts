import { useEffect, useReducer, useRef } from 'react';
import { isOnline } from './online';

export const ONLINE_RECHECK_MS = 5000;

/** The online flags of friends in order ("1" online, "0" offline), one character each. */
export function onlineFlags(lastSeens: readonly (number | undefined)[], nowMs: number = Date.now()): string {
  let flags = '';
  for (const lastSeen of lastSeens) flags += isOnline(lastSeen, nowMs) ? '1' : '0';
  return flags;
}

/**
 * The online flags of friends, re-checked as time passes so presence ages without a new friend
 * list. The component re-renders only when a flag flips, not on every check.
 */
export function useOnlineFlags(lastSeens: readonly (number | undefined)[], everyMs: number = ONLINE_RECHECK_MS): string {
  const flags = onlineFlags(lastSeens);
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const latest = useRef(lastSeens);
  latest.current = lastSeens;
  useEffect(() => {
    const timer = setInterval(() => {
      if (onlineFlags(latest.current) !== flags) rerender();
    }, everyMs);
    return () => clearInterval(timer);
  }, [flags, everyMs]);
  return flags;
}

/** One friend's online flag, re-checked as time passes (see useOnlineFlags). */
export function useOnline(lastSeen: number | undefined, everyMs: number = ONLINE_RECHECK_MS): boolean {
  return useOnlineFlags([lastSeen], everyMs) === '1';
}
