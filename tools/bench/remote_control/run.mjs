#!/usr/bin/env node
// Remote control end to end on loopback: a key event on the viewer's picture (Chromium) goes to
// brisel-server, on to the sharing shell (brisel --automation under Xvfb, sharing its screen
// natively) and is injected with XTest; an X client covering the screen records its arrival.
// Latency runs from the page's event time stamp to the recorded X event, one event at a time,
// through the fast lane (the control WebSocket) and through the fallback lane (WebSockets
// blocked on both sides: POSTs and 12 ms polling), side by side with the server relay alone
// (brisel-bench-control-ws, sender socket to receiver socket) in the same run.
//   node tools/bench/remote_control/run.mjs      (re-runs itself under tools/netless)
// Environment: BRISEL_BUILD_DIR (brisel, brisel-server and brisel-x-input-recorder inside),
// BRISEL_BENCH_CONTROL_WS (the anchor; else looked for in BRISEL_BUILD_DIR and ./build),
// BENCH_EVENTS (default 1000).
import { chromium } from '@playwright/test';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import { display, ensureNetless, fmt, freePort, quantile, repo, scratchUser, shellSession, sleep } from '../shell/lib.mjs';

const buildDir = path.resolve(process.env.BRISEL_BUILD_DIR ?? path.join(repo, 'build'));
const bin = (name) => path.join(buildDir, 'bin', name);
const EVENTS = Number(process.env.BENCH_EVENTS ?? 1000);
const PASSWORD = 'bench-pass-1';
const now = () => performance.timeOrigin + performance.now();

async function until(what, probe, ms = 20_000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await probe().catch(() => undefined);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

function buildBundle(outDir, target, origin) {
  const mode = target === 'browser' ? ['--mode', 'browser'] : [];
  execFileSync('flock', [path.join(tmpdir(), 'brisel-e2e-vite-build.lock'), 'npx', '--no-install', 'vite', 'build', '--config', 'web/vite.config.ts', ...mode, '--outDir', outDir, '--emptyOutDir', '--logLevel', 'error'], {
    cwd: repo,
    env: { ...process.env, BRISEL_SERVER: origin, BRISEL_INVITE_TOKEN: '' },
    stdio: 'inherit',
  });
}

async function startServer(scratch) {
  const port = await freePort();
  const origin = `http://127.0.0.1:${port}`;
  buildBundle(path.join(scratch, 'web'), 'browser', origin);
  buildBundle(path.join(scratch, 'desktop-web'), 'desktop', origin);
  const child = spawn(bin('brisel-server'), ['--listen', `127.0.0.1:${port}`, '--data', path.join(scratch, 'data'), '--web', path.join(scratch, 'web')], { stdio: 'ignore' });
  await until('brisel-server', async () => (await fetch(`${origin}/health`)).ok);
  const sessions = new Map();
  const api = async (pathname, body, user) => {
    const headers = { 'Content-Type': 'application/json', ...(user ? { 'X-Brisel-Session': sessions.get(user) } : {}) };
    const answer = await (await fetch(origin + pathname, { method: 'POST', headers, body: JSON.stringify(body) })).json();
    if (pathname === '/friends/register') sessions.set(body.name, answer.session);
    return answer;
  };
  for (const name of ['uma', 'vic']) await api('/friends/register', { name, display: name, password: PASSWORD, role: 'user', mode: 'create' });
  await api('/friends/request', { from: 'uma', to: 'vic' }, 'uma');
  await api('/friends/respond', { from: 'uma', to: 'vic', accept: true }, 'vic');
  return { origin, desktopWebDir: path.join(scratch, 'desktop-web'), stop: () => child.kill('SIGTERM') };
}

/** The X client that covers the screen; every recorded line with its arrival time. */
function startRecorder(displayName) {
  const child = spawn(bin('brisel-x-input-recorder'), [], { env: { ...process.env, DISPLAY: displayName }, stdio: ['ignore', 'pipe', 'inherit'] });
  const lines = [];
  let partial = '';
  let waiter = null;
  child.stdout.on('data', (chunk) => {
    const at = now();
    const parts = (partial + chunk.toString()).split('\n');
    partial = parts.pop() ?? '';
    for (const line of parts) {
      lines.push({ line, at });
      if (waiter && waiter.match(line)) {
        const done = waiter.done;
        waiter = null;
        done(at);
      }
    }
  });
  return {
    lines,
    /** The arrival time of the next line that matches. */
    next: (match, ms = 5000) =>
      new Promise((done, fail) => {
        const timer = setTimeout(() => fail(new Error('no injected event arrived')), ms);
        waiter = { match, done: (at) => (clearTimeout(timer), done(at)) };
      }),
    stop: () => child.kill('SIGTERM'),
  };
}

/** Clicks in the shell's page through the DOM, so the X pointer and focus stay with the recorder. */
const shellClick = (shell, css) => shell.run('document.querySelector(arguments[0]).click();', [css]);
const shellHas = (shell, text) => shell.run('return document.body.innerText.includes(arguments[0]);', [text]);

async function shellSignIn(shell) {
  await until('the sign-in screen', () => shell.run('return !!document.getElementById("signin-password");'));
  await shell.run(
    `const set = (id, value) => {
       const input = document.getElementById(id);
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
       input.dispatchEvent(new Event('input', { bubbles: true }));
     };
     set('signin-username', 'uma');
     set('signin-password', arguments[0]);
     document.getElementById('signin-password').form.requestSubmit();`,
    [PASSWORD],
  );
  await until('the friend row', () => shell.run('return !!document.querySelector(\'.friend-row__main[aria-label="vic"]\');'));
  await shellClick(shell, '.friend-row__main[aria-label="vic"]');
  await until('the conversation', () => shellHas(shell, 'Remote Screen'));
}

/** The viewer asks for control and the shell accepts; the surface is clicked to take the keys. */
async function takeControl(shell, page, recorder) {
  const region = page.getByRole('region', { name: 'Remote screen' });
  await region.getByRole('button', { name: 'Remote Control' }).click();
  await region.getByRole('menuitem', { name: 'Request Control' }).click();
  await until('the request on the shell', () => shellHas(shell, 'vic wants to control your screen'));
  await shellClick(shell, '.control-overlay .button:not(.button--danger)');
  await page.getByText('Control active', { exact: true }).waitFor({ timeout: 15_000 });
  const box = await page.locator('[data-testid="control-surface"]').boundingBox();
  const clicked = recorder.next((line) => line.startsWith('button-release'));
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await clicked;
}

/** Waits until the recorder has been quiet for `ms` (what a restart from cursor 0 replays). */
async function quiet(recorder, ms = 500) {
  for (let seen = -1; seen !== recorder.lines.length; ) {
    seen = recorder.lines.length;
    await sleep(ms);
  }
}

/** One key event at a time: the page's event time stamp to its arrival on the X display. */
async function measure(page, recorder, letter) {
  await page.evaluate(() => {
    window.__stamps = [];
    if (window.__stamping) return;
    window.__stamping = true;
    window.addEventListener('keydown', (e) => window.__stamps.push(performance.timeOrigin + e.timeStamp), true);
    window.addEventListener('keyup', (e) => window.__stamps.push(performance.timeOrigin + e.timeStamp), true);
  });
  const arrivals = [];
  for (let i = 0; i < EVENTS; i++) {
    const press = i % 2 === 0;
    const arrived = recorder.next((line) => line === `${press ? 'key-press' : 'key-release'} ${letter}`);
    await (press ? page.keyboard.down(letter) : page.keyboard.up(letter));
    arrivals.push(await arrived);
  }
  const stamps = await page.evaluate(() => (window.__lastStamps = window.__stamps.splice(0)));
  if (stamps.length !== EVENTS) throw new Error(`the page saw ${stamps.length} key events, not ${EVENTS}`);
  return arrivals.map((at, i) => at - stamps[i]);
}

function anchor() {
  const binary = [process.env.BRISEL_BENCH_CONTROL_WS, bin('brisel-bench-control-ws'), path.join(repo, 'build', 'bin', 'brisel-bench-control-ws')].find((p) => p && existsSync(p));
  if (!binary) return '(no brisel-bench-control-ws: cmake --build BUILD --target brisel-bench-control-ws)';
  return execFileSync(binary, [bin('brisel-server'), '1', '4'], { encoding: 'utf8' }).trim();
}

if (!ensureNetless(import.meta.url)) {
  const scratch = mkdtempSync(path.join(tmpdir(), 'brisel-bench-remote-'));
  const user = scratchUser();
  const server = await startServer(scratch);
  const screen = await display();
  let shell, browser, recorder;
  try {
    shell = await shellSession(screen.name, { ...user.env, BRISEL_AUTOMATION_WEB_DIR: server.desktopWebDir, BRISEL_SERVER_URL: server.origin });
    await shellSignIn(shell);
    browser = await chromium.launch({ executablePath: process.env.BRISEL_CHROMIUM ?? '/usr/lib/chromium/chromium', headless: true });
    const page = await (await browser.newContext()).newPage();
    await page.goto(`${server.origin}/`);
    await page.getByLabel('Username').fill('vic');
    await page.getByLabel('Password').fill(PASSWORD);
    await page.getByRole('button', { name: 'Sign in' }).click();
    await page.getByRole('complementary', { name: 'Friends' }).getByRole('button', { name: 'uma', exact: true }).click({ timeout: 20_000 });

    await shellClick(shell, 'button[title="Invite remote screen"]');
    await until('the share dialog', () => shell.run('return !!document.querySelector(".share-dialog .screen-button--primary");'));
    await shellClick(shell, '.share-dialog .screen-button--primary');
    await page.getByRole('button', { name: 'Accept remote screen' }).click({ timeout: 20_000 });
    await page.locator('[aria-label="Remote screen"] img').waitFor({ timeout: 30_000 });
    recorder = startRecorder(screen.name);
    await until('the recorder', async () => recorder.lines.some(({ line }) => line.startsWith('ready ')));

    // The shell page notes when each fast-lane frame reaches it, to split the fast lane's time
    // into viewer -> server -> shell page and shell page -> bridge -> XTest -> X client.
    await shell.run(`
      window.__frames = [];
      const slot = Object.getOwnPropertyDescriptor(WebSocket.prototype, 'onmessage');
      Object.defineProperty(WebSocket.prototype, 'onmessage', {
        configurable: true,
        get() { return slot.get.call(this); },
        set(handler) {
          slot.set.call(this, handler && ((event) => { window.__frames.push(performance.timeOrigin + performance.now()); return handler(event); }));
        },
      });`);
    await takeControl(shell, page, recorder);
    await shell.run('window.__frames.length = 0;');
    const fast = await measure(page, recorder, 'a');
    const frames = await shell.run('return window.__frames.splice(0);');
    const stamps = await page.evaluate(() => window.__lastStamps);
    const split = frames.length === fast.length && stamps.length === fast.length;

    // The fallback lane: both sides' WebSockets refused, then control again.
    await page.getByRole('button', { name: 'End control' }).click();
    await until('control ended on the shell', async () => !(await shellHas(shell, 'End control')));
    await page.routeWebSocket(/\/controlws\//, (socket) => socket.close());
    await shell.run("window.WebSocket = function () { throw new Error('blocked for the benchmark'); };");
    await takeControl(shell, page, recorder);
    await quiet(recorder);
    const fallback = await measure(page, recorder, 'b');

    const relay = anchor();
    const row = (name, values) => `${name.padEnd(34)} p50 ${fmt(quantile(values, 0.5), 2).padStart(7)} ms   p99 ${fmt(quantile(values, 0.99), 2).padStart(7)} ms   max ${fmt(Math.max(...values), 2).padStart(7)} ms`;
    console.log(`viewer key event -> XTest on the sharing shell, ${EVENTS} events each, one at a time`);
    console.log(row('fast lane (control WebSocket)', fast));
    if (split) {
      console.log(row('  of it: viewer -> shell page', frames.map((at, i) => at - stamps[i])));
      console.log(row('  of it: shell page -> X client', frames.map((at, i) => stamps[i] + fast[i] - at)));
    } else {
      console.log(`  (the shell page saw ${frames.length} fast-lane frames, not ${fast.length}: no split)`);
    }
    console.log(row('fallback lane (POST + 12 ms poll)', fallback));
    console.log('anchor, the server relay alone (brisel-bench-control-ws, 1 round, 4 s at 250/s):');
    console.log(relay);
    console.log(`load average: ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
  } finally {
    recorder?.stop();
    await browser?.close().catch(() => undefined);
    await shell?.stop().catch(() => undefined);
    server.stop();
    await screen.stop();
    user.dispose();
    rmSync(scratch, { recursive: true, force: true });
  }
}
