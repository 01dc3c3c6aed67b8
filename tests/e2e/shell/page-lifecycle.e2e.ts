// The embedded entry document, calls pending across a reload or navigation (every answer held
// back 1.5 s with the automation-only answer delay), and plain-HTTP server bases on a
// non-loopback address reachable from the page's secure origin.
import { expect, test } from '@playwright/test';
import { execFile } from 'node:child_process';
import { createServer, type Server } from 'node:http';
import { promisify } from 'node:util';
import { Display, freePort, inIsolatedNetwork, Scratch, ShellSession, until } from './shellHarness.ts';

const run = promisify(execFile);
test.describe.configure({ mode: 'serial' });
test.setTimeout(60_000);

const display = new Display();
const scratch = new Scratch();
let shell: ShellSession;

test.beforeAll(async () => {
  await display.start();
  // No test folder: the page is the web content embedded at build time.
  shell = new ShellSession(display, { ...scratch.userEnv(), BRISEL_AUTOMATION_ANSWER_DELAY_MS: '1500' });
  await shell.start();
});

test.afterAll(async () => {
  await shell?.stop();
  await display.stop();
  scratch.dispose();
});

test('the entry document is the embedded web content on the app origin', async () => {
  expect(await shell.url()).toBe('brisel://app/index.html');
  const doc = await shell.run<{ title: string; lang: string; root: boolean; bridge: boolean }>(`
    return { title: document.title, lang: document.documentElement.lang,
             root: document.getElementById('root') !== null, bridge: typeof window.__BRISEL__ === 'object' };`);
  expect(doc).toEqual({ title: 'Brisel', lang: 'en', root: true, bridge: true });
});

for (const how of ['reload', 'navigation'] as const) {
  test(`a call pending across a ${how} is rejected and the new page's calls are answered`, async () => {
    await shell.run(`
      const how = arguments[0];
      sessionStorage.removeItem('outcome');
      window.__BRISEL__.invoke('launch_game', '{}').then(
        (v) => sessionStorage.setItem('outcome', 'resolved ' + v),
        (e) => sessionStorage.setItem('outcome', 'rejected ' + e.message));
      window.oldPage = true;
      setTimeout(() => { if (how === 'reload') location.reload(); else location.href = '/index.html?next=' + Date.now(); }, 50);
      return null;`, [how]);
    await until('the new page', async () =>
      (await shell.run<boolean>('return document.readyState !== "loading" && !window.oldPage && !!window.__BRISEL__;')));
    expect(await shell.run('return sessionStorage.getItem("outcome");'))
      .toBe('rejected The page was reloaded before the call finished.');
    // The old call's late answer must not reach this page; its own call gets its own answer.
    const answers = await shell.run<string[]>(`
      return Promise.all([
        window.__BRISEL__.invoke('stop_game', '{}').catch((e) => e.message),
        window.__BRISEL__.invoke('no_such', '{}').catch((e) => e.message),
      ]);`, [], 20_000);
    expect(answers).toEqual(['Command "stop_game": argument "gameId" is missing.', 'Unknown command "no_such".']);
  });
}

test('the page fetches a plain-HTTP server on a non-loopback address', async () => {
  test.skip(!(await inIsolatedNetwork()), 'needs a network namespace of its own (run under tools/netless)');
  await run('ip', ['addr', 'add', '10.200.0.1/32', 'dev', 'lo']).catch((error: { stderr?: string }) => {
    if (!String(error.stderr).includes('File exists')) throw error;
  });
  const port = await freePort('10.200.0.1');
  let origin = '';
  const server: Server = createServer((request, response) => {
    origin = String(request.headers.origin ?? '');
    response.writeHead(200, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
    response.end('{"ok":true}');
  });
  await new Promise<void>((done) => server.listen(port, '10.200.0.1', done));
  try {
    const body = await shell.run<string>(
      `return fetch(arguments[0]).then((r) => r.text(), (e) => 'failed: ' + e.message);`,
      [`http://10.200.0.1:${port}/health`]);
    expect(body).toBe('{"ok":true}');
    expect(origin).toBe('brisel://app');
  } finally {
    server.close();
  }
});
