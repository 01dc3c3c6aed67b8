// The browser bundle carries no invite token (anyone who reaches brisel-server can read it), so
// it takes the invite from the address it is opened with, "/?invite=…", and keeps it in the
// browser's storage for later visits.
import type { KeyValueStore } from '../messaging/storage/localStore';

export const INVITE_KEY = 'brisel-invite';
export const LEGACY_INVITE_KEY = 'mivo-invite';

/** The page's address and the way to change it without loading anything. */
export interface PageAddress {
  readonly href: string;
  /** Replaces the shown address (history.replaceState): no navigation, no new history entry. */
  replace(address: string): void;
}

// A token becomes a request header: printable ASCII only, so a pasted line break or a stray
// character cannot make every request of the page fail.
const TOKEN_SHAPE = /^[\x20-\x7e]{1,256}$/;

function readKept(store: KeyValueStore): string {
  const kept = (store.get(INVITE_KEY) ?? store.get(LEGACY_INVITE_KEY) ?? '').trim();
  return TOKEN_SHAPE.test(kept) ? kept : '';
}

/**
 * The invite of this page: the `invite` parameter of its address when that holds a usable token
 * (then kept under "brisel-invite"), else the one kept earlier, else none. The parameter is taken
 * out of the shown address in every case, so the token is not left on screen or in the history.
 */
export function adoptAddressInvite(page: PageAddress, store: KeyValueStore, log: (line: string) => void = console.warn): string {
  let url: URL;
  try {
    url = new URL(page.href);
  } catch {
    return readKept(store);
  }
  if (!url.searchParams.has('invite')) return readKept(store);
  const given = (url.searchParams.get('invite') ?? '').trim();
  url.searchParams.delete('invite');
  page.replace(url.pathname + url.search + url.hash);
  if (!TOKEN_SHAPE.test(given)) {
    if (given !== '') log('[server] ignoring the invite in the address: it is not a usable token');
    return readKept(store);
  }
  if (store.set(INVITE_KEY, given)) store.remove(LEGACY_INVITE_KEY);
  return given;
}

/** The page's own address, for the browser bundle. */
export function browserPageAddress(): PageAddress | null {
  if (typeof location === 'undefined' || typeof history === 'undefined') return null;
  return {
    href: location.href,
    replace: (address) => history.replaceState(history.state, '', address),
  };
}
