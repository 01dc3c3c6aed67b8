import { afterEach, describe, expect, it } from 'vitest';
import { deadBase, json, LoopbackServer } from '../testing/loopbackServer';
import { fetchReleaseHistory } from './releaseHistory';

describe('release history from the Brisel server', () => {
  const servers: LoopbackServer[] = [];
  afterEach(async () => {
    await Promise.all(servers.splice(0).map((s) => s.stop()));
  });
  async function server(status: number, body: unknown): Promise<(path: string) => Promise<Response>> {
    const s = await new LoopbackServer((_q, res) => json(res, status, body)).start();
    servers.push(s);
    return (path) => fetch(s.base + path);
  }

  it('reads entries, keeping text notes and an optional date', async () => {
    const request = await server(200, {
      history: [
        { version: '2.9.0', date: '2026-12-01', notes: ['Faster chat', 7] },
        { version: '2.8.9', notes: [] },
        { notes: ['no version: skipped'] },
      ],
    });
    await expect(fetchReleaseHistory(request)).resolves.toEqual([
      { version: '2.9.0', date: '2026-12-01', notes: ['Faster chat'] },
      { version: '2.8.9', notes: [] },
    ]);
  });

  it.each([
    ['a non-success status', 500, { history: [{ version: '1', notes: [] }] }],
    ['a body without a list', 200, { history: 'none' }],
  ])('%s is an empty list', async (_name, status, body) => {
    await expect(fetchReleaseHistory(await server(status, body))).resolves.toEqual([]);
  });

  it('an unreachable server is an empty list', async () => {
    const base = await deadBase();
    await expect(fetchReleaseHistory((path) => fetch(base + path))).resolves.toEqual([]);
  });
});
