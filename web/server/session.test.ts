import { describe, expect, it, vi } from 'vitest';
import { ServerConnection, type FetchLike } from './connection';
import { addSessionQuery, ServerSession, withSessionHeader } from './session';

const S1 = '0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef';
const S2 = 'f'.repeat(64);

describe('session query', () => {
  it.each([
    ['http://h/files/dm-a-b/x.zip', S1, `http://h/files/dm-a-b/x.zip?session=${S1}`],
    ['http://h/files/dm-a-b/x.zip?invite=T', S1, `http://h/files/dm-a-b/x.zip?invite=T&session=${S1}`],
    ['ws://h/controlws/dm-a-b/a?name=a&invite=T', S1, `ws://h/controlws/dm-a-b/a?name=a&invite=T&session=${S1}`],
    [`http://h/x?session=${S2}`, S1, `http://h/x?session=${S2}`],
    [`http://h/x?a=1&session=${S2}`, S1, `http://h/x?a=1&session=${S2}`],
    ['http://h/x?newsession=1', S1, `http://h/x?newsession=1&session=${S1}`],
    ['http://h/x', '', 'http://h/x'],
  ])('%s with %j gives %s', (address, session, expected) => {
    expect(addSessionQuery(address, session)).toBe(expected);
  });

  it('merges the header only when there is a session', () => {
    expect(withSessionHeader({ 'Content-Type': 'application/json' }, S1).get('X-Brisel-Session')).toBe(S1);
    expect(withSessionHeader({ 'Content-Type': 'application/json' }, '').has('X-Brisel-Session')).toBe(false);
    // A caller that names the session itself (sign-out of a given session) keeps it when none is current.
    expect(withSessionHeader({ 'X-Brisel-Session': S2 }, '').get('X-Brisel-Session')).toBe(S2);
  });
});

describe('server session', () => {
  it('ends only for a refusal of the session in use', () => {
    const session = new ServerSession();
    const ended = vi.fn();
    session.onEnded(ended);
    session.set(S1);
    session.refused(S2); // a late answer of an earlier session
    session.refused(''); // a request sent before this sign-in
    expect(ended).not.toHaveBeenCalled();
    expect(session.current()).toBe(S1);
    session.refused(S1);
    expect(ended).toHaveBeenCalledTimes(1);
    expect(session.current()).toBe('');
    session.refused(S1); // more late answers of the ended one
    expect(ended).toHaveBeenCalledTimes(1);
    // With no session at all every refusal is heard: the server wants one.
    session.refused('');
    expect(ended).toHaveBeenCalledTimes(2);
  });
});

describe('request wrapper with a session source', () => {
  it('sends the current session on every request and on the failover retry, never on the health probe', async () => {
    const sent: Array<{ url: string; session: string | null }> = [];
    const fetch: FetchLike = async (url, init) => {
      sent.push({ url, session: new Headers(init?.headers).get('X-Brisel-Session') });
      if (url === 'http://a.test/chat/dm-a-b?after=0') throw new TypeError('fetch failed');
      return new Response('{}', { status: url === 'http://a.test/health' ? 503 : 200 });
    };
    let current = S1;
    const conn = new ServerConnection({
      candidates: ['http://a.test', 'http://b.test'],
      inviteToken: 'tok',
      fetch,
      now: () => 0,
      log: () => undefined,
      session: () => current,
    });
    await conn.request('http://a.test/chat/dm-a-b?after=0', { headers: { Accept: 'application/json' } });
    current = '';
    await conn.request('http://b.test/friends/register', { method: 'POST', body: '{}' });
    expect(sent).toEqual([
      { url: 'http://a.test/chat/dm-a-b?after=0', session: S1 },
      { url: 'http://a.test/health', session: null },
      { url: 'http://b.test/health', session: null },
      { url: 'http://b.test/chat/dm-a-b?after=0', session: S1 },
      { url: 'http://b.test/friends/register', session: null },
    ]);
  });
});
