import type { ServerSession } from '../../server/session';
import { SESSION_ENDED_TEXT } from '../../server/session';
import type { KeyValueStore } from '../storage/localStore';
import { forgetIdentity, loadIdentity, storeSignedIn, type Identity } from './identity';

export interface AccountDeps {
  readonly store: KeyValueStore;
  /** The session the page's server requests carry. */
  readonly session: ServerSession;
  /** Hands the session to the native layer ('' clears it). */
  handToNative(session: string): Promise<void>;
  /** Ends a session on the server; failures are the caller's to ignore. */
  endOnServer(session: string): Promise<void>;
}

export interface AccountState {
  readonly identity: Identity | null;
  /** A text for the sign-in screen, such as why the user is back there. */
  readonly notice: string;
}

/**
 * Who is signed in: the stored identity with its server session, kept in step with the session
 * every server request carries and with the native layer. Signing out tells the server; a
 * session the server no longer knows returns the client to the sign-in screen with a notice.
 */
export class Account {
  private state: AccountState;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly deps: AccountDeps) {
    const identity = loadIdentity(deps.store);
    this.state = { identity, notice: '' };
    this.adopt(identity ? sessionOf(identity) : '');
    deps.session.onEnded(() => this.ended());
  }

  snapshot = (): AccountState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  signedIn(userName: string, session: string): void {
    const identity = storeSignedIn(this.deps.store, userName, session);
    this.adopt(session);
    this.patch({ identity, notice: '' });
  }

  signOut(): void {
    const session = this.deps.session.current();
    void this.deps.endOnServer(session).catch(() => undefined);
    this.leave('');
  }

  private ended(): void {
    if (this.state.identity) this.leave(SESSION_ENDED_TEXT);
  }

  private leave(notice: string): void {
    forgetIdentity(this.deps.store);
    this.adopt('');
    this.patch({ identity: null, notice });
  }

  private adopt(session: string): void {
    if (session === '') this.deps.session.clear();
    else this.deps.session.set(session);
    void this.deps.handToNative(session).catch(() => undefined);
  }

  private patch(change: Partial<AccountState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}

function sessionOf(identity: Identity): string {
  return typeof identity.session === 'string' ? identity.session : '';
}
