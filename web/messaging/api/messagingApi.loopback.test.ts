// Chat message posts against a real HTTP server on loopback (run under tools/netless).
import { afterEach, describe, expect, it } from 'vitest';
import { json, LoopbackServer } from '../../testing/loopbackServer';
import { MessagingApi } from './messagingApi';

describe('chat messages reach the server in the order sent', () => {
  let server: LoopbackServer | null = null;
  afterEach(async () => {
    await server?.stop();
    server = null;
  });

  it('a second message waits for the first one to be stored; another conversation does not', async () => {
    const stored: string[] = [];
    let releaseFirst = () => {};
    const firstHeld = new Promise<void>((resolve) => (releaseFirst = resolve));
    server = await new LoopbackServer(async (req, res) => {
      const { text } = JSON.parse(req.body) as { text: string };
      if (text === 'first') await firstHeld;
      stored.push(`${req.url} ${text}`);
      json(res, 200, { ok: true, id: stored.length });
    }).start();
    const base = server.base;
    const api = new MessagingApi({ base: () => base, request: fetch });
    const sent = [api.send('dm-amy-bob', 'amy', 'first'), api.send('dm-amy-bob', 'amy', 'second'), api.send('dm-amy-cat', 'amy', 'elsewhere')];
    await expect.poll(() => stored).toEqual(['/chat/dm-amy-cat elsewhere']);
    // The server has had 'first' in hand all along; 'second' has not been sent yet.
    expect(server.seen.map((s) => JSON.parse(s.body).text)).toEqual(['first', 'elsewhere']);
    releaseFirst();
    await Promise.all(sent);
    expect(stored).toEqual(['/chat/dm-amy-cat elsewhere', '/chat/dm-amy-bob first', '/chat/dm-amy-bob second']);
  });

  it('a message whose post fails still lets the next one go, and its caller learns of the failure', async () => {
    server = await new LoopbackServer((req, res) => {
      if (JSON.parse(req.body).text === 'broken') res.end('<html>');
      else json(res, 200, { ok: true });
    }).start();
    const base = server.base;
    const api = new MessagingApi({ base: () => base, request: fetch });
    const broken = api.send('dm-amy-bob', 'amy', 'broken');
    const next = api.send('dm-amy-bob', 'amy', 'next');
    await expect(broken).rejects.toThrow();
    await expect(next).resolves.toBeUndefined();
  });
});
