#!/usr/bin/env node
// Steady state of one signed-in client with 20 friends and an open conversation of 500
// messages, against a real brisel-server on loopback:
//  - requests per minute, counted by a pass-through proxy in front of the server, per endpoint,
//    beside the number the polling plan implies;
//  - main-thread busy time of the page (Chromium's TaskDuration) as a share of one core;
//  - the page's initial JavaScript, gzipped.
// Run inside a loopback-only namespace:  tools/netless node tools/bench/messaging-steady-state.mjs
// Options (environment): BRISEL_SERVER_BIN, BENCH_WINDOW_S (default 60), BENCH_WARMUP_S (default 10).
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { chromium } from 'playwright-core';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const serverBin = process.env.BRISEL_SERVER_BIN ?? path.join(repo, process.env.BRISEL_BUILD_DIR ?? 'build', 'bin', 'brisel-server');
const windowS = Number(process.env.BENCH_WINDOW_S ?? 60);
const warmupS = Number(process.env.BENCH_WARMUP_S ?? 10);
const FRIENDS = 20;
const MESSAGES = 500;

const freePort = () =>
  new Promise((resolve) => {
    const s = http.createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

const scratch = mkdtempSync(path.join(tmpdir(), 'brisel-bench-msg-'));
const serverPort = await freePort();
const proxyPort = await freePort();
const server = `http://127.0.0.1:${serverPort}`;
const front = `http://127.0.0.1:${proxyPort}`;
let child;
let browser;
let proxy;

function endpointOf(method, url) {
  const p = new URL(url, front).pathname;
  if (p === '/health') return 'GET /health';
  if (p.startsWith('/friends/list/')) return 'GET /friends/list';
  if (p.startsWith('/friends/requests/')) return `GET /friends/requests ${new URL(url, front).searchParams.get('direction')}`;
  if (/^\/chat\/[^/]+\/presence$/.test(p)) return 'GET /chat/{room}/presence';
  if (/^\/chat\/[^/]+$/.test(p)) return `${method} /chat/{room}`;
  if (p.startsWith('/chat/')) return `${method} /chat/{room}/${p.split('/')[3]}`;
  if (p.startsWith('/friends/')) return `${method} ${p}`;
  return `${method} (page files)`;
}

// Sessions from the sign-ups, by user: each request is sent as the user it names.
const sessions = new Map();

async function api(pathname, body, as) {
  const headers = { ...(body === undefined ? {} : { 'Content-Type': 'application/json' }), ...(sessions.has(as) ? { 'X-Brisel-Session': sessions.get(as) } : {}) };
  const response = await fetch(server + pathname, body === undefined ? { headers } : { method: 'POST', headers, body: JSON.stringify(body) });
  const answer = await response.json();
  if (pathname === '/friends/register' && answer.session) sessions.set(body.name, answer.session);
  return answer;
}

try {
  execFileSync('npx', ['--no-install', 'vite', 'build', '--config', 'web/vite.config.ts', '--mode', 'browser', '--outDir', path.join(scratch, 'web'), '--emptyOutDir', '--logLevel', 'warn'], {
    cwd: repo,
    env: { ...process.env, BRISEL_SERVER: front, BRISEL_INVITE_TOKEN: '' },
    stdio: 'inherit',
  });
  child = spawn(serverBin, ['--listen', `127.0.0.1:${serverPort}`, '--data', path.join(scratch, 'data'), '--web', path.join(scratch, 'web')], { stdio: ['ignore', 'ignore', 'inherit'] });
  for (let i = 0; ; i++) {
    try {
      if ((await fetch(`${server}/health`)).ok) break;
    } catch {}
    if (i > 100) throw new Error('brisel-server did not start');
    await new Promise((r) => setTimeout(r, 100));
  }

  // One user, 20 friends, 500 messages with the first friend.
  const me = 'benchme';
  const names = Array.from({ length: FRIENDS }, (_, i) => `friend${String.fromCharCode(97 + Math.floor(i / 26))}${String.fromCharCode(97 + (i % 26))}`);
  for (const name of [me, ...names]) await api('/friends/register', { name, display: name, password: 'benchpass', role: 'user', mode: 'create' });
  for (const name of names) {
    await api('/friends/request', { from: me, to: name }, me);
    await api('/friends/respond', { from: me, to: name, accept: true }, name);
  }
  const first = names[0];
  const room = `dm-${[me, first].sort().join('-')}`;
  for (let i = 0; i < MESSAGES; i++) {
    const sender = i % 2 ? me : first;
    await api(`/chat/${room}`, { name: sender, text: `message ${i} https://example.com/${i}` }, sender);
  }
  const listed = (await api(`/friends/list/${me}`, undefined, me)).friends?.length ?? 0;

  // Count every request the page sends, by endpoint.
  let counting = false;
  const counts = new Map();
  proxy = http.createServer((req, res) => {
    if (counting) {
      const key = endpointOf(req.method, req.url);
      counts.set(key, (counts.get(key) ?? 0) + 1);
    }
    const upstream = http.request({ host: '127.0.0.1', port: serverPort, method: req.method, path: req.url, headers: req.headers }, (answer) => {
      res.writeHead(answer.statusCode ?? 502, answer.headers);
      answer.pipe(res);
    });
    upstream.on('error', () => res.destroy());
    req.pipe(upstream);
  });
  await new Promise((r) => proxy.listen(proxyPort, '127.0.0.1', r));

  browser = await chromium.launch({ executablePath: process.env.BRISEL_CHROMIUM ?? '/usr/lib/chromium/chromium' });
  const page = await browser.newPage({ viewport: { width: 1180, height: 680 } });
  await page.addInitScript(
    ([name, session]) => localStorage.setItem('brisel-identity', JSON.stringify({ handle: name, name, role: 'user', session })),
    [me, sessions.get(me)],
  );
  await page.goto(`${front}/`);
  await page.getByRole('button', { name: first, exact: true }).click();
  await page.locator('.message').nth(MESSAGES - 1).waitFor({ timeout: 30_000 });
  await page.waitForTimeout(warmupS * 1000);

  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  if (process.env.BENCH_PROFILE) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.start');
  }
  const before = await metric();
  const started = Date.now();
  counting = true;
  await page.waitForTimeout(windowS * 1000);
  counting = false;
  const after = await metric();
  if (process.env.BENCH_PROFILE) {
    // Self time per function over the window, to see where the page's main thread goes.
    const { profile } = await cdp.send('Profiler.stop');
    const self = new Map();
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    const dt = profile.timeDeltas;
    for (let i = 0; i < profile.samples.length; i++) {
      const node = byId.get(profile.samples[i]);
      const key = `${node.callFrame.functionName || '(anonymous)'} ${node.callFrame.url.split('/').pop()}:${node.callFrame.lineNumber}`;
      self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0) / 1000);
    }
    const top = [...self].filter(([k]) => !k.startsWith('(idle)') && !k.startsWith('(program)')).sort((a, b) => b[1] - a[1]).slice(0, 20);
    for (const [k, ms] of top) console.log(`  ${ms.toFixed(1).padStart(8)} ms  ${k}`);
  }
  const wall = (Date.now() - started) / 1000;

  const perMinute = (n) => (n * 60) / wall;
  const plan = {
    'POST /friends/heartbeat': 60 / 15,
    'GET /friends/list': 60 / 5,
    'GET /friends/requests incoming': 60 / 5,
    'GET /friends/requests outgoing': 60 / 5,
    'GET /chat/{room}': 60 / 1.5 + (FRIENDS - 1) * (60 / 2.5),
    'GET /chat/{room}/presence': 60 / 1.2,
  };
  console.log(`friends: ${listed}, open conversation: ${MESSAGES} messages, window: ${wall.toFixed(1)} s`);
  console.log('endpoint                                   measured/min   plan/min');
  let total = 0;
  let planTotal = 0;
  for (const key of new Set([...Object.keys(plan), ...counts.keys()])) {
    const measured = perMinute(counts.get(key) ?? 0);
    total += measured;
    planTotal += plan[key] ?? 0;
    console.log(`${key.padEnd(42)} ${measured.toFixed(1).padStart(12)} ${(plan[key] ?? 0).toFixed(1).padStart(10)}`);
  }
  console.log(`${'total'.padEnd(42)} ${total.toFixed(1).padStart(12)} ${planTotal.toFixed(1).padStart(10)}   ratio ${(total / planTotal).toFixed(3)}`);
  const busy = after.TaskDuration - before.TaskDuration;
  const script = after.ScriptDuration - before.ScriptDuration;
  console.log(`main thread busy: ${((busy / wall) * 100).toFixed(2)} % of one core (script ${((script / wall) * 100).toFixed(2)} %, layout ${(((after.LayoutDuration - before.LayoutDuration) / wall) * 100).toFixed(2)} %)`);

  const html = readFileSync(path.join(scratch, 'web', 'index.html'), 'utf8');
  const scripts = [...html.matchAll(/<script[^>]+src="([^"]+)"/g), ...html.matchAll(/<link[^>]+rel="modulepreload"[^>]+href="([^"]+)"/g)].map((m) => m[1]);
  let gz = 0;
  let raw = 0;
  for (const src of scripts) {
    const bytes = readFileSync(path.join(scratch, 'web', src));
    raw += bytes.length;
    gz += gzipSync(bytes, { level: 9 }).length;
  }
  const allJs = readdirSync(path.join(scratch, 'web', 'assets')).filter((f) => f.endsWith('.js')).length;
  console.log(`initial JavaScript: ${(raw / 1024).toFixed(1)} KiB, gzipped ${(gz / 1024).toFixed(1)} KiB (${scripts.length} of ${allJs} script files)`);
} finally {
  await browser?.close();
  proxy?.close();
  if (child && child.exitCode === null) {
    const exited = new Promise((r) => child.once('exit', r));
    child.kill('SIGTERM');
    await exited;
  }
  rmSync(scratch, { recursive: true, force: true });
}
