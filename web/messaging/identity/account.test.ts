import { describe, expect, it } from 'vitest';
import { ServerSession } from '../../server/session';
import { memoryStore } from '../storage/localStore';
import { Account } from './account';

const S1 = 'a'.repeat(64);
const S2 = 'b'.repeat(64);

function setUp(stored: Record<string, string> = {}) {
  const store = memoryStore(stored);
  const session = new ServerSession();
  const native: string[] = [];
  const ended: string[] = [];
  const account = new Account({
    store,
    session,
    handToNative: async (s) => void native.push(s),
    endOnServer: async (s) => {
      ended.push(s);
      throw new Error('server unreachable'); // ignored
    },
  });
  return { store, session, native, ended, account };
}

describe('account and its server session', () => {
  it('starts from the stored identity and hands its session to the requests and the native layer', () => {
    const { session, native, account } = setUp({ 'brisel-identity': JSON.stringify({ handle: 'Ada', role: 'user', session: S1 }) });
    expect(account.snapshot().identity).toEqual({ handle: 'ada', name: 'ada', role: 'user', session: S1 });
    expect(session.current()).toBe(S1);
    expect(native).toEqual([S1]);
  });

  it('keeps the session of a sign-in beside the identity, never the password', () => {
    const { store, session, native, account } = setUp();
    expect(account.snapshot()).toEqual({ identity: null, notice: '' });
    account.signedIn('ada', S2);
    expect(JSON.parse(store.data.get('brisel-identity')!)).toEqual({ handle: 'ada', name: 'ada', role: 'user', session: S2 });
    expect(session.current()).toBe(S2);
    expect(native).toEqual(['', S2]);
  });

  it('signs out on the server with the session it had, and forgets it even when the server is unreachable', async () => {
    const { store, session, native, ended, account } = setUp({
      'brisel-identity': JSON.stringify({ handle: 'ada', session: S1 }),
      'mivo-identity': '{}',
    });
    account.signOut();
    await Promise.resolve();
    expect(ended).toEqual([S1]);
    expect(account.snapshot()).toEqual({ identity: null, notice: '' });
    expect(session.current()).toBe('');
    expect(native).toEqual([S1, '']);
    expect(store.data.size).toBe(0);
  });

  it('returns to the sign-in screen with a text when the server refuses the session', () => {
    const { store, session, native, account } = setUp({ 'brisel-identity': JSON.stringify({ handle: 'ada', session: S1 }) });
    let heard = 0;
    account.subscribe(() => heard++);
    session.refused(S1);
    expect(account.snapshot()).toEqual({ identity: null, notice: 'Your session has ended. Sign in again.' });
    expect(store.data.has('brisel-identity')).toBe(false);
    expect(native).toEqual([S1, '']);
    expect(heard).toBe(1);
    // Signing in again clears the notice.
    account.signedIn('ada', S2);
    expect(account.snapshot().notice).toBe('');
  });

  it('an identity stored before sessions existed has none, and its first refusal sends it to sign-in', () => {
    const { session, account } = setUp({ 'brisel-identity': JSON.stringify({ handle: 'ada', role: 'user' }) });
    expect(session.current()).toBe('');
    expect(account.snapshot().identity?.handle).toBe('ada');
    session.refused('');
    expect(account.snapshot()).toEqual({ identity: null, notice: 'Your session has ended. Sign in again.' });
  });

  it('a wrong password at the sign-in screen (also a 401) changes nothing', () => {
    const { session, account } = setUp();
    session.refused('');
    expect(account.snapshot()).toEqual({ identity: null, notice: '' });
  });
});
