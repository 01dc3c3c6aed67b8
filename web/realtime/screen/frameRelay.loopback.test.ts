// Both frame relay loops against a real brisel-server on loopback (run under tools/netless):
// the server's tags, its 204 before the first picture, and who may post and read.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BriselServer, haveServer, serverBin } from '../../testing/briselServer';
import type { FrameSource } from './frameSnapshot';
import { PresenterRelay } from './frameRelayPresenter';
import { fetchFrame, postFrame, type RelayRequest } from './frameRelayRequests';
import { ViewerRelay } from './frameRelayViewer';
import { asStream, screenStream } from './screenFakes';

const ROOM = 'dm-ann-bob';

async function until(what: string, check: () => boolean | Promise<boolean>, timeoutMs = 10_000): Promise<void> {
  const end = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

const title = haveServer ? 'frame relay against brisel-server' : `frame relay against brisel-server (skipped: no server at ${serverBin})`;

describe.skipIf(!haveServer)(title, () => {
  const server = new BriselServer('brisel-relay-test-');
  let base = '';
  const sessions = new Map<string, string>();

  const as =
    (user: string): RelayRequest =>
    (p, init = {}) =>
      fetch(base + p, { ...init, headers: { ...((init.headers as Record<string, string>) ?? {}), 'X-Brisel-Session': sessions.get(user) ?? '' } });

  async function api(pathname: string, body: unknown, user?: string) {
    const headers: Record<string, string> = { 'Content-Type': 'application/json' };
    if (user) headers['X-Brisel-Session'] = sessions.get(user)!;
    const answer = (await (await fetch(base + pathname, { method: 'POST', headers, body: JSON.stringify(body) })).json()) as { session?: string };
    return answer;
  }

  beforeAll(async () => {
    await server.start();
    base = server.origin;
    for (const name of ['ann', 'bob', 'cy']) {
      const { session } = await api('/friends/register', { name, password: 'relay-test-pw', mode: 'create' });
      sessions.set(name, session ?? '');
    }
    await api('/friends/request', { from: 'ann', to: 'bob' }, 'ann');
    await api('/friends/respond', { from: 'ann', to: 'bob', accept: true }, 'bob');
  }, 20_000);

  afterAll(async () => {
    await server.dispose();
  });

  it('nothing before the first picture; only the presenter posts; strangers read nothing', async () => {
    expect(await fetchFrame(as('bob'), ROOM, 'ann', null)).toBeNull();
    const jpeg = new Blob([new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 1])], { type: 'image/jpeg' });
    expect(await postFrame(as('bob'), ROOM, 'ann', jpeg)).toBe(false);
    expect(await postFrame(as('ann'), ROOM, 'ann', jpeg)).toBe(true);
    expect(await fetchFrame(as('cy'), ROOM, 'ann', null)).toBeNull();
    expect((await fetchFrame(as('bob'), ROOM, 'ann', null))?.jpeg.size).toBe(6);
  });

  it('the presenter loop publishes and the viewer loop shows each new picture once, by the server tag', async () => {
    let n = 0;
    const source: FrameSource = {
      snapshot: async () => new Blob([new Uint8Array([0xff, 0xd8, 0xff, 0xe0, ++n % 256, 0xd9])], { type: 'image/jpeg' }),
      dispose: () => undefined,
    };
    const failures: string[] = [];
    const presenter = new PresenterRelay({ request: as('ann'), source, onPublishFailed: () => void failures.push('post') });
    const shown: string[] = [];
    const revoked: string[] = [];
    const viewer = new ViewerRelay({
      request: as('bob'),
      urls: { create: () => `blob:${shown.length + 1}`, revoke: (u) => void revoked.push(u) },
      onPicture: () => {
        if (viewer.picture) shown.push(viewer.picture.tag);
      },
    });
    presenter.update({ room: ROOM, presenter: 'ann', stream: asStream(screenStream()), quality: '720p' });
    viewer.update({ room: ROOM, presenter: 'ann' });
    try {
      await until('five relayed pictures', () => new Set(shown).size >= 5, 15_000);
    } finally {
      presenter.stop();
      viewer.stop();
    }
    expect(failures).toEqual([]);
    expect(new Set(shown).size).toBe(shown.length);
    expect(revoked.length).toBe(shown.length);
    // The server's tags ("<run>-<counter>"), not ones made up from the time and the size.
    for (const tag of shown) expect(tag).toMatch(/^.+-\d+$/);
    const latest = await fetch(`${base}/screen/${ROOM}/ann?t=1`, { headers: { 'X-Brisel-Session': sessions.get('bob')! } });
    const latestTag = latest.headers.get('X-Brisel-Frame');
    await latest.body?.cancel();
    expect(await fetchFrame(as('bob'), ROOM, 'ann', latestTag)).toBeNull();
  }, 20_000);
});
