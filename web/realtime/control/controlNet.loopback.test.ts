// The fallback lane's requests against a real brisel-server on loopback (run under
// tools/netless): the viewer's POST lands in the presenter's mailbox stamped with `id` and
// `from`, the presenter reads it after a cursor, and a stranger's post is refused. Skipped, with
// the reason, when no server binary has been built.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { BriselServer, haveServer, serverBin } from '../../testing/briselServer';
import { serverControlNet } from './controlNet';

const ROOM = 'dm-uma-vic';

class Server extends BriselServer {
  readonly sessions = new Map<string, string>();

  async post(pathname: string, body: unknown, as?: string): Promise<Record<string, unknown>> {
    const session = as ? this.sessions.get(as) : undefined;
    const response = await fetch(this.origin + pathname, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', ...(session ? { 'X-Brisel-Session': session } : {}) },
      body: JSON.stringify(body),
    });
    return (await response.json()) as Record<string, unknown>;
  }

  async register(name: string): Promise<void> {
    const answer = await this.post('/friends/register', { name, display: name, password: 'hunter22', mode: 'create' });
    if (typeof answer.session !== 'string') throw new Error(`no session for ${name}: ${JSON.stringify(answer)}`);
    this.sessions.set(name, answer.session);
  }

  /** The lanes as `name`'s page makes them. */
  net(name: string) {
    return serverControlNet({
      base: () => this.origin,
      request: (address, init) => fetch(address, { ...init, headers: { ...(init?.headers as Record<string, string>), 'X-Brisel-Session': this.sessions.get(name)! } }),
      inject: async () => 'unused',
    });
  }
}

describe.skipIf(!haveServer)(`the fallback lane through a real brisel-server (${serverBin})`, () => {
  const server = new Server('brisel-control-net-');

  beforeAll(async () => {
    await server.start();
    for (const name of ['uma', 'vic', 'wes']) await server.register(name);
    await server.post('/friends/request', { from: 'uma', to: 'vic' }, 'uma');
    await server.post('/friends/respond', { from: 'uma', to: 'vic', accept: true }, 'vic');
  });
  afterAll(async () => {
    await server.dispose();
  });

  it('a posted batch reaches the presenter mailbox stamped, and reads after the cursor', async () => {
    const vic = server.net('vic');
    const uma = server.net('uma');
    expect(await vic.post(ROOM, 'uma', 'vic', [{ kind: 'move', x: 0.5, y: 0.25 }, { kind: 'down', x: 0.5, y: 0.25, button: 0 }])).toBe(true);
    expect(await uma.read(ROOM, 'uma', 0)).toEqual({
      lastId: 2,
      events: [
        { kind: 'move', x: 0.5, y: 0.25, id: 1, from: 'vic' },
        { kind: 'down', x: 0.5, y: 0.25, button: 0, id: 2, from: 'vic' },
      ],
    });
    expect(await uma.read(ROOM, 'uma', 2)).toEqual({ lastId: 2, events: [] });
  });

  it('a stranger to the room cannot post, and nobody else reads the presenter mailbox', async () => {
    expect(await server.net('wes').post(ROOM, 'uma', 'wes', [{ kind: 'move', x: 0, y: 0 }])).toBe(false);
    // The refusal's body is read as an answer without events.
    expect(await server.net('vic').read(ROOM, 'uma', 0)).toEqual({ lastId: 0, events: undefined });
    expect(await server.net('uma').read(ROOM, 'uma', 2)).toEqual({ lastId: 2, events: [] });
  });
});
