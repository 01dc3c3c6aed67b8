#!/usr/bin/env node
// Remote control end to end on loopback: a key event on the viewer's picture (Chromium) goes to
// brisel-server, on to the sharing shell (brisel --automation under Xvfb, sharing its screen
// natively) and is injected with XTest; an X client covering the screen records its arrival.
// Latency runs from the page's event time stamp to the recorded X event, one event at a time,
// through the fast lane (the control WebSocket) and through the fallback lane (WebSockets
// blocked on both sides: POSTs and 12 ms polling), side by side with the server relay alone
// (brisel-bench-control-ws, sender socket to receiver socket) in the same run.
// Every hop is stamped on one clock (the wall clock): the viewer page's send, the segments on
// loopback (tcpdump, when installed), the shell page's frame or poll and its bridge call, and
// the X client's own reading time (brisel-x-input-recorder --stamp, so no pipe or Node timer is
// measured).
//   node tools/bench/remote_control/run.mjs      (re-runs itself under tools/netless)
// Anchors of the same run: the server relay alone and a bare WebSocket (brisel-bench-control-ws),
// and the native part alone (brisel-cli session -> command dispatch -> XTest -> X client).
// Environment: BRISEL_BUILD_DIR (brisel, brisel-cli, brisel-server and brisel-x-input-recorder inside),
// BRISEL_BENCH_CONTROL_WS (the anchor; else looked for in BRISEL_BUILD_DIR and ./build),
// BENCH_EVENTS (default 1000), BENCH_SHELL_DOT (see below), BENCH_VERBOSE (steps on stderr).
// Needs tcpdump for the segment hops (else left out).
import { chromium } from '@playwright/test';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import { display, ensureNetless, fmt, freePort, processTree, quantile, repo, scratchUser, shellSession, sleep } from '../shell/lib.mjs';
import { tcpSegments } from './pcap.mjs';

const buildDir = path.resolve(process.env.BRISEL_BUILD_DIR ?? path.join(repo, 'build'));
const bin = (name) => path.join(buildDir, 'bin', name);
const EVENTS = Number(process.env.BENCH_EVENTS ?? 1000);
const PASSWORD = 'bench-pass-1';
const now = () => performance.timeOrigin + performance.now();
const step = (what) => process.env.BENCH_VERBOSE && console.error(`[bench] ${what}`);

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
  return { origin, port, desktopWebDir: path.join(scratch, 'desktop-web'), stop: () => child.kill('SIGTERM') };
}

/** Every recorded line with the X client's own reading time (ms since the epoch). */
function startRecorder(displayName) {
  const child = spawn(bin('brisel-x-input-recorder'), ['--stamp'], { env: { ...process.env, DISPLAY: displayName }, stdio: ['ignore', 'pipe', 'inherit'] });
  const lines = [];
  let partial = '';
  let waiter = null;
  child.stdout.on('data', (chunk) => {
    const parts = (partial + chunk.toString()).split('\n');
    partial = parts.pop() ?? '';
    for (const text of parts) {
      const stamp = /^(.*) (\d+\.\d+)$/.exec(text);
      const line = stamp ? stamp[1] : text;
      const at = stamp ? Number(stamp[2]) * 1000 : now();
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
    /** The reading time of the next line that matches. */
    next: (match, ms = 5000) =>
      new Promise((done, fail) => {
        const timer = setTimeout(() => fail(new Error('no injected event arrived')), ms);
        waiter = { match, done: (at) => (clearTimeout(timer), done(at)) };
      }),
    stop: () => child.kill('SIGTERM'),
  };
}

/** tcpdump on loopback for the server's port, or null when it is not installed. */
async function startCapture(port, file) {
  const binary = ['/usr/bin/tcpdump', '/usr/sbin/tcpdump'].find((p) => existsSync(p));
  if (!binary) return null;
  const child = spawn(binary, ['-i', 'lo', '-U', '-n', '-B', '16384', '-s', '1500', '-w', file, `tcp port ${port}`], { stdio: ['ignore', 'ignore', 'pipe'] });
  let said = '';
  child.stderr.on('data', (chunk) => (said += chunk));
  await until('tcpdump', async () => said.includes('listening on'), 10_000);
  return {
    stop: async () => {
      child.kill('SIGINT');
      await new Promise((done) => (child.exitCode !== null ? done() : child.once('exit', done)));
      return /(\d+) packets dropped by kernel/.exec(said)?.[1] ?? '?';
    },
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

/** One key event at a time: the page's event time stamp, its arrival on the X display. */
async function measure(page, recorder, letter, count) {
  await page.evaluate(() => {
    window.__stamps = [];
    window.__sends.length = 0;
    if (window.__stamping) return;
    window.__stamping = true;
    window.addEventListener('keydown', (e) => window.__stamps.push(performance.timeOrigin + e.timeStamp), true);
    window.addEventListener('keyup', (e) => window.__stamps.push(performance.timeOrigin + e.timeStamp), true);
  });
  const arrivals = [];
  for (let i = 0; i < count; i++) {
    const press = i % 2 === 0;
    const wanted = `${press ? 'key-press' : 'key-release'} ${letter}`;
    const arrived = recorder.next((line) => line === wanted);
    await (press ? page.keyboard.down(letter) : page.keyboard.up(letter));
    arrivals.push(await arrived.catch((error) => Promise.reject(new Error(`${error.message}: "${wanted}", event ${i + 1} of ${count}`))));
  }
  const [stamps, sends] = await page.evaluate(() => [window.__stamps.splice(0), window.__sends.splice(0)]);
  if (stamps.length !== count) throw new Error(`the page saw ${stamps.length} key events, not ${count}`);
  return { stamps, sends, arrivals, total: arrivals.map((at, i) => at - stamps[i]) };
}

const BLOCK = 100;

/**
 * EVENTS events of one lane as the page is; with `variant` also EVENTS with the variant on,
 * in alternating blocks of 100, so both meet the same load. CPU seconds by program for each.
 */
async function measureLane(page, recorder, letter, variant) {
  const lanes = [{ stamps: [], sends: [], arrivals: [], total: [], cpu: {}, seconds: 0 }];
  if (variant) lanes.push({ stamps: [], sends: [], arrivals: [], total: [], cpu: {}, seconds: 0 });
  for (let block = 0; lanes.some((lane) => lane.total.length < EVENTS); block++) {
    const lane = lanes[block % lanes.length];
    const count = Math.min(BLOCK, EVENTS - lane.total.length);
    if (count === 0) continue;
    if (variant) await variant(lane !== lanes[0]);
    const before = cpuByProgram();
    const from = now();
    const part = await measure(page, recorder, letter, count);
    lane.seconds += (now() - from) / 1000;
    for (const [name, used] of Object.entries(cpuByProgram())) lane.cpu[name] = (lane.cpu[name] ?? 0) + used - (before[name] ?? 0);
    for (const key of ['stamps', 'sends', 'arrivals', 'total']) lane[key].push(...part[key]);
  }
  return lanes;
}

/** The viewer page notes when each control frame or POST leaves it. */
const viewerStamps = () => {
  window.__sends = [];
  const stamp = () => window.__sends.push(performance.timeOrigin + performance.now());
  const send = WebSocket.prototype.send;
  WebSocket.prototype.send = function (data) {
    if (String(this.url).includes('/controlws/')) stamp();
    return send.call(this, data);
  };
  const fetch = window.fetch;
  window.fetch = function (input, init) {
    if (init && init.method === 'POST' && String(input).includes('/control/')) stamp();
    return fetch.call(this, input, init);
  };
};

/** The shell page notes each fast-lane frame, each bridge call of the batch command, each poll. */
const shellStamps = `
  const stamp = () => performance.timeOrigin + performance.now();
  window.__frames = [];
  window.__calls = [];
  window.__polls = [];
  window.__answers = [];
  const slot = Object.getOwnPropertyDescriptor(WebSocket.prototype, 'onmessage');
  Object.defineProperty(WebSocket.prototype, 'onmessage', {
    configurable: true,
    get() { return slot.get.call(this); },
    set(handler) {
      slot.set.call(this, handler && ((event) => { window.__frames.push(stamp()); return handler(event); }));
    },
  });
  const channel = window.webkit.messageHandlers.brisel;
  const post = channel.postMessage;
  channel.postMessage = function (text) {
    const batch = typeof text === 'string' && text.includes('remote_control_input_batch');
    if (batch) window.__calls.push(stamp());
    const reply = post.call(this, text);
    if (batch) reply.then(() => window.__answers.push(stamp()), () => undefined);
    return reply;
  };
  const fetch = window.fetch;
  window.fetch = function (input, init) {
    const get = (!init || !init.method || init.method === 'GET') && String(input).includes('/control/');
    const started = stamp();
    const answer = fetch.call(this, input, init);
    if (get) answer.then(() => window.__polls.push([started, stamp()]), () => undefined);
    return answer;
  };`;

/** CPU seconds used so far by the processes this benchmark started, by program name. */
function cpuByProgram() {
  const ticks = {};
  for (const entry of processTree(process.pid)) {
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks[name] = (ticks[name] ?? 0) + (Number(fields[11]) + Number(fields[12])) / 100;
    } catch {
      // the process ended meanwhile
    }
  }
  return ticks;
}

function cpuShare(lane) {
  return Object.entries(lane.cpu)
    .map(([name, used]) => [name, used / lane.seconds])
    .filter(([, share]) => share >= 0.02)
    .sort((a, b) => b[1] - a[1])
    .map(([name, share]) => `${name} ${(share * 100).toFixed(0)} %`)
    .join(', ');
}

const text = (segment) => segment.payload.toString('latin1');

/** Each event's first page stamp between its send and its arrival (NaN when it has none). */
function perEvent(stamps, lane) {
  // The shell page's clock counts whole milliseconds, so its stamp may fall 1 ms early or late.
  return lane.sends.map((sent, i) => stamps.find((at) => at >= sent - 1 && at <= lane.arrivals[i] + 1) ?? NaN);
}

/** The first segment in [from, to] that `pick` accepts (an event's segments lie between its page send and its arrival). */
function firstBetween(segments, from, to, pick) {
  return segments.find((s) => s.at >= from && s.at <= to && pick(s));
}

/** The fast lane's segments of each event: viewer socket to server, server to the shell's socket. */
function wireFast(segments, port, lane, code) {
  const upgrades = segments.filter((s) => s.at < lane.sends[0] && text(s).startsWith('GET /controlws/') && text(s).includes('name=vic'));
  const viewerPort = upgrades.at(-1)?.src;
  const inbound = [], outbound = [];
  lane.sends.forEach((sent, i) => {
    // Page clocks are coarse (WebKit's to 1 ms): a segment may carry a stamp just before the send.
    const into = firstBetween(segments, sent - 1, lane.arrivals[i], (s) => s.src === viewerPort && s.dst === port && s.payload.length >= 20);
    const out = firstBetween(segments, into?.at ?? sent, lane.arrivals[i], (s) => s.src === port && text(s).includes(`"${code}"`));
    inbound.push(into?.at ?? NaN);
    outbound.push(out?.at ?? NaN);
  });
  return { inbound, outbound };
}

/** The fallback lane's segments of each event: its POST, the poll that carried it, the answer. */
function wireFallback(segments, port, lane, code) {
  const inside = segments.filter((s) => s.at >= lane.sends[0] - 1 && s.at <= lane.arrivals.at(-1));
  const posts = [], carrying = [], answers = [];
  lane.sends.forEach((sent, i) => {
    const post = firstBetween(inside, sent - 1, lane.arrivals[i], (s) => text(s).startsWith('POST /control/'));
    const answer = firstBetween(inside, post?.at ?? sent, lane.arrivals[i], (s) => s.src === port && text(s).includes(`"${code}"`));
    const get = answer && inside.filter((s) => s.src === answer.dst && s.at <= answer.at && text(s).startsWith('GET /control/')).at(-1);
    posts.push(post?.at ?? NaN);
    carrying.push(get?.at ?? NaN);
    answers.push(answer?.at ?? NaN);
  });
  const gets = inside.filter((s) => text(s).startsWith('GET /control/'));
  const options = inside.filter((s) => text(s).startsWith('OPTIONS /control/'));
  const requests = inside.filter((s) => text(s).startsWith('GET /control/') || text(s).startsWith('OPTIONS /control/'));
  const answerOf = (request) => inside.find((s) => s.src === port && s.dst === request.src && s.at >= request.at);
  const roundTrips = gets.map((g) => (answerOf(g)?.at ?? NaN) - g.at).filter(Number.isFinite);
  // The page's own time between an answer and its next request: the 12 ms wait and what the page adds.
  const idle = gets
    .map(answerOf)
    .filter(Boolean)
    .map((answer) => (requests.find((r) => r.at > answer.at)?.at ?? NaN) - answer.at)
    .filter(Number.isFinite);
  const preflightCost = options.map((o) => (gets.find((g) => g.at > o.at)?.at ?? NaN) - o.at).filter(Number.isFinite);
  return { posts, carrying, answers, roundTrips, idle, preflightCost, preflights: options.length, polls: gets.length };
}

const row = (name, values) =>
  `${name.padEnd(40)} p50 ${fmt(quantile(values, 0.5), 2).padStart(7)} ms   p99 ${fmt(quantile(values, 0.99), 2).padStart(7)} ms   max ${fmt(Math.max(...values), 2).padStart(7)} ms`;

/** The lane's total, then each hop whose stamps were all seen (one per event, in order). */
function report(title, hops, arrivals) {
  const lines = [row(title, arrivals.total)];
  const seen = (values) => (values ? values.filter(Number.isFinite).length : 0);
  const points = hops.filter(([, values]) => values && values.length === EVENTS && seen(values) >= EVENTS * 0.98);
  for (const [name, values] of hops) {
    if (!points.some(([other]) => other === name)) lines.push(`  (${name}: ${seen(values)} stamps for ${EVENTS} events, left out)`);
    else if (seen(values) < EVENTS) lines.push(`  (${name}: ${EVENTS - seen(values)} of ${EVENTS} events without a stamp, left out of its rows)`);
  }
  const chain = [['viewer key event', arrivals.stamps], ...points, ['X client reads it', arrivals.arrivals]];
  for (let h = 1; h < chain.length; h++) {
    lines.push(row(`  ${chain[h - 1][0]} -> ${chain[h][0]}`, chain[h][1].map((at, i) => at - chain[h - 1][1][i]).filter(Number.isFinite)));
  }
  return lines.join('\n');
}

/** The native part alone: brisel-cli session -> command dispatch -> XTest -> X client, no WebKit. */
async function nativeAlone(recorder, displayName, count = 200) {
  if (!existsSync(bin('brisel-cli'))) return null;
  const cli = spawn(bin('brisel-cli'), ['session'], { env: { ...process.env, DISPLAY: displayName }, stdio: ['pipe', 'ignore', 'inherit'] });
  const times = [];
  try {
    for (let i = 0; i < count; i++) {
      const press = i % 2 === 0;
      const arrived = recorder.next((line) => line === `${press ? 'key-press' : 'key-release'} c`);
      const event = { kind: 'key', code: 'KeyC', key: 'c', state: press ? 'down' : 'up' };
      const sent = now();
      cli.stdin.write(`remote_control_input_batch ${JSON.stringify({ events: [event] })}\n`);
      times.push((await arrived) - sent);
    }
  } finally {
    cli.stdin.end();
  }
  return times;
}

function anchor() {
  const binary = [process.env.BRISEL_BENCH_CONTROL_WS, bin('brisel-bench-control-ws'), path.join(repo, 'build', 'bin', 'brisel-bench-control-ws')].find((p) => p && existsSync(p));
  if (!binary) return '(no brisel-bench-control-ws: cmake --build BUILD --target brisel-bench-control-ws)';
  return execFileSync(binary, [bin('brisel-server'), '1', '4'], { encoding: 'utf8' }).trim();
}

if (!ensureNetless(import.meta.url)) {
  const loadAtStart = loadavg();
  const scratch = mkdtempSync(path.join(tmpdir(), 'brisel-bench-remote-'));
  const user = scratchUser();
  const server = await startServer(scratch);
  const capture = await startCapture(server.port, path.join(scratch, 'loopback.pcap'));
  const screen = await display();
  let shell, browser, recorder;
  try {
    shell = await shellSession(screen.name, { ...user.env, BRISEL_AUTOMATION_WEB_DIR: server.desktopWebDir, BRISEL_SERVER_URL: server.origin });
    await shellSignIn(shell);
    browser = await chromium.launch({ executablePath: process.env.BRISEL_CHROMIUM ?? '/usr/lib/chromium/chromium', headless: true });
    const context = await browser.newContext();
    await context.addInitScript(viewerStamps);
    const page = await context.newPage();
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
    await shell.run(shellStamps);
    // BENCH_SHELL_DOT=ANIMATION: besides the page as it is, every lane is also measured with the
    // shell page's one endless animation (the screen panel's pulsing dot) run as given ('none'
    // stops it), to weigh its repainting against the same load.
    const dot = process.env.BENCH_SHELL_DOT;
    let variant;
    if (dot) {
      await shell.run("const style = document.createElement('style'); style.id = 'bench-dot'; style.disabled = true; style.textContent = '.screen-panel__dot { animation: ' + arguments[0] + ' !important; }'; document.head.append(style);", [dot]);
      variant = (on) => shell.run('document.getElementById("bench-dot").disabled = !arguments[0];', [on]);
    }
    const takeShellStamps = () => shell.run('return [window.__frames.splice(0), window.__calls.splice(0), window.__polls.splice(0), window.__answers.splice(0)];');

    step('taking control (fast lane)');
    await takeControl(shell, page, recorder);
    await takeShellStamps();
    step('measuring the fast lane');
    const fastLanes = await measureLane(page, recorder, 'a', variant);
    const [frames, fastCalls] = await takeShellStamps();

    // The fallback lane: both sides' WebSockets refused, then control again.
    step('ending control');
    await page.getByRole('button', { name: 'End control' }).click();
    await until('control ended on the shell', async () => !(await shellHas(shell, 'End control')));
    await page.routeWebSocket(/\/controlws\//, (socket) => socket.close());
    await shell.run("window.WebSocket = function () { throw new Error('blocked for the benchmark'); };");
    await takeControl(shell, page, recorder);
    await quiet(recorder);
    await takeShellStamps();
    step('measuring the fallback lane');
    const fallbackLanes = await measureLane(page, recorder, 'b', variant);
    const [, fallbackCalls, polls, fallbackAnswers] = await takeShellStamps();
    await variant?.(false);

    const native = await nativeAlone(recorder, screen.name);
    const dropped = await capture?.stop();
    if (capture) console.log(`tcpdump: ${dropped} segments dropped by the kernel`);
    const segments = capture ? tcpSegments(path.join(scratch, 'loopback.pcap')) : [];
    const relay = anchor();
    console.log(`viewer key event -> XTest on the sharing shell, ${EVENTS} events each, one at a time`);
    console.log(`load average at start: ${loadAtStart.map((n) => n.toFixed(2)).join(' ')}`);
    console.log("(the shell page's clock counts whole milliseconds: hops that end or start there are +-1 ms)");
    fastLanes.forEach((fast, v) => {
      const fallback = fallbackLanes[v];
      const fastWire = wireFast(segments, server.port, fast, 'KeyA');
      const fallbackWire = wireFallback(segments, server.port, fallback, 'KeyB');
      if (v > 0) console.log(`\nthe same, in the blocks between, with the shell's dot animation: ${dot}`);
      console.log(
        report('fast lane (control WebSocket)', [
          ['viewer WebSocket send', fast.sends],
          ['segment viewer -> server', capture && fastWire.inbound],
          ['segment server -> shell', capture && fastWire.outbound],
          ['shell page frame', perEvent(frames, fast)],
          ['shell bridge call', perEvent(fastCalls, fast)],
        ], fast),
      );
      console.log(`  CPU during it (of one core): ${cpuShare(fast)}`);
      const fallbackCallAt = perEvent(fallbackCalls, fallback);
      console.log(
        report('fallback lane (POST + 12 ms poll)', [
          ['viewer POST', fallback.sends],
          ['segment POST -> server', capture && fallbackWire.posts],
          ['segment GET that carries it', capture && fallbackWire.carrying],
          ['segment answer -> shell', capture && fallbackWire.answers],
          ['shell bridge call', fallbackCallAt],
        ], fallback),
      );
      // The answer may reach the page before the X client reads the event: it follows XFlush.
      const answers = fallbackCallAt.map((called, i) => fallbackAnswers.find((at) => at >= called && at <= (fallback.sends[i + 1] ?? Infinity)) ?? NaN);
      console.log(row('  X client reads it -> bridge answer in page', answers.map((at, i) => at - fallback.arrivals[i]).filter(Number.isFinite)));
      if (!capture) console.log('  (no tcpdump: the segments on loopback are left out)');
      else if (fastLanes.length === 1) {
        // Poll figures of the whole phase; with a variant its blocks are mixed in.
        console.log(row('  poll GET -> answer (segments)', fallbackWire.roundTrips));
        console.log(row('  poll answer -> next request (segments)', fallbackWire.idle));
        if (fallbackWire.preflightCost.length > 0) console.log(row('  preflight OPTIONS -> its GET (segments)', fallbackWire.preflightCost));
        console.log(`  ${fallbackWire.polls} polls, ${fallbackWire.preflights} CORS preflights, ${polls.length} poll answers seen by the page`);
      }
    });
    if (native) console.log(row('anchor, the native part alone (brisel-cli session -> XTest -> X client, 200 events)', native));
    console.log('anchor, the server relay alone (brisel-bench-control-ws, 1 round, 4 s at 250/s):');
    console.log(relay);
    const anchors = /p99 at 250\/s server ([\d.]+) ms vs direct ([\d.]+) ms/.exec(relay);
    if (anchors) {
      const [serverP99, directP99] = [Number(anchors[1]), Number(anchors[2])];
      const lanes = fastLanes.flatMap((fast, v) => {
        const suffix = v > 0 ? ' (dot changed)' : '';
        return [[`fast lane${suffix}`, fast.total], [`fallback lane${suffix}`, fallbackLanes[v].total]];
      });
      for (const [name, values] of lanes) {
        const p99 = quantile(values, 0.99);
        console.log(`${name} p99 ${fmt(p99, 2)} ms = ${fmt(p99 / serverP99, 2)}x the server relay alone, ${fmt(p99 / directP99, 2)}x a bare WebSocket`);
      }
    }
    console.log(`load average at end: ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
  } finally {
    recorder?.stop();
    await capture?.stop().catch(() => undefined);
    await browser?.close().catch(() => undefined);
    await shell?.stop().catch(() => undefined);
    server.stop();
    await screen.stop();
    user.dispose();
    rmSync(scratch, { recursive: true, force: true });
  }
}
