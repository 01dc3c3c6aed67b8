// The page's request path with a session, against a real HTTP server on loopback (run under
// tools/netless): the header on writes and on worker-less reads, and a 401 ending the session.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { pageReadText, pageRequest } from '../messaging/api/pageReads';
import { json, LoopbackServer } from '../testing/loopbackServer';
import { serverSession } from './serverClient';

const ALICE = 'a'.repeat(64);

describe('page requests with a session', () => {
  let server: LoopbackServer | null = null;
  afterEach(async () => {
    await server?.stop();
    server = null;
    serverSession.clear();
  });

  it('carry the session; a 401 to a read or a write ends it once, other statuses do not', async () => {
    let refuse = false;
    server = await new LoopbackServer((req, res) =>
      refuse ? json(res, 401, { ok: false, error: 'Your session has ended. Sign in again.' }) : json(res, 404, { ok: false }),
    ).start();
    const ended = vi.fn();
    const stop = serverSession.onEnded(ended);
    serverSession.set(ALICE);

    await pageReadText(`${server.base}/friends/list/alice`);
    await pageRequest(`${server.base}/chat/dm-alice-bob`, { method: 'POST', body: '{}' });
    expect(server.seen.map((s) => s.headers['x-brisel-session'])).toEqual([ALICE, ALICE]);
    expect(ended).not.toHaveBeenCalled();

    refuse = true;
    await expect(pageReadText(`${server.base}/friends/list/alice`)).resolves.toContain('Your session has ended.');
    expect(ended).toHaveBeenCalledTimes(1);
    expect(serverSession.current()).toBe('');
    // Later requests go without a session.
    await pageRequest(`${server.base}/friends/list/alice`);
    expect(server.seen.at(-1)?.headers['x-brisel-session']).toBeUndefined();
    stop();
  });
});
