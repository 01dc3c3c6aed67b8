import { percentEncode } from './percentEncode';

export const SESSION_HEADER = 'X-Brisel-Session';
export const SESSION_ENDED_TEXT = 'Your session has ended. Sign in again.';

/** The caller's headers with the session header merged in (nothing added without a session). */
export function withSessionHeader(headers: HeadersInit | undefined, session: string): Headers {
  const merged = new Headers(headers);
  if (session !== '') merged.set(SESSION_HEADER, session);
  return merged;
}

/**
 * The address with the `session` query member, for what cannot carry headers: WebSockets and
 * addresses opened outside fetch (downloads, tabs, the native opener). Unchanged without a
 * session or when the address has one already.
 */
export function addSessionQuery(address: string, session: string): string {
  if (session === '' || address.includes('?session=') || address.includes('&session=')) return address;
  const separator = address.includes('?') ? '&' : '?';
  return `${address}${separator}session=${percentEncode(session)}`;
}

/**
 * The signed-in user's server session for this page: set at sign-in (and from the stored
 * identity at start), cleared at sign-out. When the server refuses it, the listeners hear once.
 */
export class ServerSession {
  private token = '';
  private readonly endedListeners = new Set<() => void>();

  current(): string {
    return this.token;
  }

  set(token: string): void {
    this.token = token;
  }

  clear(): void {
    this.token = '';
  }

  /**
   * A request that carried `sent` ('' for none) was answered 401. Only the session still in use
   * ends: a late answer to a request of an earlier session changes nothing. Without a session
   * the listeners still hear it, since a server that wants sessions refuses such requests; a
   * wrong password at sign-in is a 401 too, which listeners ignore while nobody is signed in.
   */
  refused(sent: string): void {
    if (sent !== this.token) return;
    this.token = '';
    for (const listener of [...this.endedListeners]) listener();
  }

  onEnded(listener: () => void): () => void {
    this.endedListeners.add(listener);
    return () => this.endedListeners.delete(listener);
  }
}
