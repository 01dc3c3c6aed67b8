// Shared pieces of the realtime benchmarks: a loopback-only namespace, a real brisel-server
// serving a browser bundle built for it, accounts made friends on the server, and the media
// browser (fake devices, loopback WebRTC).
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { ensureNetless, freePort, quantile, repo } from '../shell/lib.mjs';

export { ensureNetless, quantile };

const serverBin = process.env.BRISEL_SERVER_BIN ?? path.join(path.resolve(repo, process.env.BRISEL_BUILD_DIR ?? 'build'), 'bin', 'brisel-server');
export const MEDIA_FLAGS = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--allow-loopback-in-peer-connection'];

export const fmt = (n, digits = 1) => n.toFixed(digits);

export function launchMediaBrowser() {
  return chromium.launch({ executablePath: process.env.BRISEL_CHROMIUM ?? '/usr/lib/chromium/chromium', args: MEDIA_FLAGS });
}

/** A brisel-server on loopback serving a browser bundle built against it. */
export async function startServer() {
  const scratch = mkdtempSync(path.join(tmpdir(), 'brisel-bench-rt-'));
  const port = await freePort();
  const origin = `http://127.0.0.1:${port}`;
  execFileSync('npx', ['--no-install', 'vite', 'build', '--config', 'web/vite.config.ts', '--mode', 'browser', '--outDir', path.join(scratch, 'web'), '--emptyOutDir', '--logLevel', 'warn'], {
    cwd: repo,
    env: { ...process.env, BRISEL_SERVER: origin, BRISEL_INVITE_TOKEN: '' },
    stdio: 'inherit',
  });
  const child = spawn(serverBin, ['--listen', `127.0.0.1:${port}`, '--data', path.join(scratch, 'data'), '--web', path.join(scratch, 'web')], { stdio: ['ignore', 'ignore', 'inherit'] });
  for (let i = 0; ; i++) {
    try {
      if ((await fetch(`${origin}/health`)).ok) break;
    } catch {}
    if (i > 100) throw new Error('brisel-server did not start');
    await new Promise((r) => setTimeout(r, 100));
  }
  const sessions = new Map();
  async function api(pathname, body, as) {
    const headers = { ...(body === undefined ? {} : { 'Content-Type': 'application/json' }), ...(sessions.has(as) ? { 'X-Brisel-Session': sessions.get(as) } : {}) };
    const response = await fetch(origin + pathname, body === undefined ? { headers } : { method: 'POST', headers, body: JSON.stringify(body) });
    const answer = await response.json();
    if (pathname === '/friends/register' && answer.session) sessions.set(body.name, answer.session);
    return answer;
  }
  return {
    origin,
    api,
    session: (name) => sessions.get(name),
    /** Registers the names and makes the first a friend of every other. */
    async friends(names) {
      for (const name of names) await api('/friends/register', { name, display: name, password: 'benchpass', role: 'user', mode: 'create' });
      for (const name of names.slice(1)) {
        await api('/friends/request', { from: names[0], to: name }, names[0]);
        await api('/friends/respond', { from: names[0], to: name, accept: true }, name);
      }
    },
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((r) => child.once('exit', r));
        child.kill('SIGTERM');
        await exited;
      }
      rmSync(scratch, { recursive: true, force: true });
    },
  };
}

/** A page of a new media context signed in as `name` through its stored identity. */
export async function signedInPage(browser, server, name) {
  const context = await browser.newContext({ permissions: ['microphone', 'camera'] });
  await context.addInitScript(
    ([handle, session]) => localStorage.setItem('brisel-identity', JSON.stringify({ handle, name: handle, role: 'user', session })),
    [name, server.session(name)],
  );
  const page = await context.newPage();
  await page.goto(`${server.origin}/`);
  return page;
}
