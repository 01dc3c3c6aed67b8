// The page asks the Brisel server (BRISEL_SERVER_URL) without CORS preflights: a poll whose
// address changes each time would otherwise wait for an OPTIONS round trip before every request.
// Other hosts keep the browser's checks.
import { expect, test } from '@playwright/test';
import { createServer, type IncomingHttpHeaders, type Server } from 'node:http';
import { Display, freePort, Scratch, ShellSession } from './shellHarness.ts';

test.describe.configure({ mode: 'serial' });
test.setTimeout(60_000);

interface Seen {
  method: string;
  url: string;
  headers: IncomingHttpHeaders;
}

/** A server on `host` that notes every request and allows any cross-origin request. */
async function recordingServer(host: string): Promise<{ server: Server; base: string; seen: Seen[] }> {
  const seen: Seen[] = [];
  const server = createServer((request, response) => {
    seen.push({ method: request.method ?? '', url: request.url ?? '', headers: request.headers });
    request.resume();
    request.on('end', () => {
      response.writeHead(request.method === 'OPTIONS' ? 204 : 200, {
        'content-type': 'application/json',
        'access-control-allow-origin': '*',
        'access-control-allow-methods': 'GET, POST, OPTIONS',
        'access-control-allow-headers': 'Content-Type, X-Brisel-Invite, X-Brisel-Session',
      });
      response.end(request.method === 'OPTIONS' ? undefined : '{"last_id":0,"events":[]}');
    });
  });
  const port = await freePort(host);
  await new Promise<void>((done) => server.listen(port, host, done));
  return { server, base: `http://${host}:${port}`, seen };
}

const display = new Display();
const scratch = new Scratch();
let shell: ShellSession;
let brisel: Awaited<ReturnType<typeof recordingServer>>;

test.beforeAll(async () => {
  await display.start();
  brisel = await recordingServer('127.0.0.1');
  shell = new ShellSession(display, { ...scratch.userEnv(), BRISEL_SERVER_URL: `${brisel.base}/` });
  await shell.start();
});

test.afterAll(async () => {
  await shell?.stop();
  brisel?.server.close();
  await display.stop();
  scratch.dispose();
});

/** Three requests with the invite and session headers, each to a new address, as a poll sends them. */
const askThreeTimes = `
  const base = arguments[0];
  const results = [];
  for (let after = 1; after <= 3; after++) {
    const init = after === 2
      ? { method: 'POST', headers: { 'Content-Type': 'application/json', 'X-Brisel-Invite': 'invite-token', 'X-Brisel-Session': 'session-token' }, body: '{"events":[]}' }
      : { headers: { 'X-Brisel-Invite': 'invite-token', 'X-Brisel-Session': 'session-token' } };
    results.push(await fetch(base + '/control/room/alice?after=' + after, init).then((r) => r.status + ' ' + r.headers.get('content-type'), (e) => 'failed: ' + e.message));
  }
  return results;`;

test('requests to the Brisel server carry their headers and need no preflight', async () => {
  brisel.seen.length = 0;
  const results = await shell.run<string[]>(`return (async () => {${askThreeTimes}})();`, [brisel.base]);
  expect(results).toEqual(Array(3).fill('200 application/json'));
  const control = brisel.seen.filter((s) => s.url.startsWith('/control/'));
  expect(control.map((s) => `${s.method} ${s.url}`)).toEqual([
    'GET /control/room/alice?after=1',
    'POST /control/room/alice?after=2',
    'GET /control/room/alice?after=3',
  ]);
  for (const request of control) {
    expect(request.headers['x-brisel-invite']).toBe('invite-token');
    expect(request.headers['x-brisel-session']).toBe('session-token');
  }
});

test('requests to any other host still wait for a preflight', async () => {
  // Every 127.x address is loopback; this one is not the configured server's host.
  const other = await recordingServer('127.0.0.2');
  try {
    const results = await shell.run<string[]>(`return (async () => {${askThreeTimes}})();`, [other.base]);
    expect(results).toEqual(Array(3).fill('200 application/json'));
    expect(other.seen.filter((s) => s.method === 'OPTIONS').map((s) => s.url)).toEqual([
      '/control/room/alice?after=1',
      '/control/room/alice?after=2',
      '/control/room/alice?after=3',
    ]);
  } finally {
    other.server.close();
  }
});
