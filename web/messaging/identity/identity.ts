import type { KeyValueStore } from '../storage/localStore';
import { isValidUserName, normaliseUserName } from './userName';

export const IDENTITY_KEY = 'brisel-identity';
export const LEGACY_IDENTITY_KEY = 'mivo-identity';

/** The signed-in user; fields this client does not know are carried along unchanged. */
export interface Identity {
  readonly handle: string;
  readonly name: string;
  readonly role: string;
  /** The server session of this sign-in (never the password). */
  readonly session?: string;
  readonly [extra: string]: unknown;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function writeIdentity(store: KeyValueStore, identity: Identity): void {
  // A write that fails (full or blocked storage) is skipped: the user stays signed in for this run.
  if (store.set(IDENTITY_KEY, JSON.stringify(identity))) store.remove(LEGACY_IDENTITY_KEY);
}

/**
 * The stored identity, or null. A record with an invalid handle is left in place (it might be
 * readable by a later version); a valid one is rewritten under the current key without a password.
 */
export function loadIdentity(store: KeyValueStore): Identity | null {
  const text = store.get(IDENTITY_KEY) ?? store.get(LEGACY_IDENTITY_KEY);
  if (text === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isRecord(parsed)) return null;
  const handle = normaliseUserName(typeof parsed.handle === 'string' ? parsed.handle : '');
  if (!isValidUserName(handle)) return null;
  const { password: _dropped, ...rest } = parsed;
  const identity: Identity = {
    ...rest,
    role: typeof rest.role === 'string' ? rest.role : 'user',
    handle,
    name: handle,
  };
  writeIdentity(store, identity);
  return identity;
}

/** Remembers a freshly signed-in user with the server's session for it (never the password). */
export function storeSignedIn(store: KeyValueStore, userName: string, session = ''): Identity {
  const identity: Identity = { handle: userName, name: userName, role: 'user', ...(session !== '' ? { session } : {}) };
  writeIdentity(store, identity);
  return identity;
}

/** Forgets the identity and its session (telling the server is the caller's part). */
export function forgetIdentity(store: KeyValueStore): void {
  store.remove(IDENTITY_KEY);
  store.remove(LEGACY_IDENTITY_KEY);
}
