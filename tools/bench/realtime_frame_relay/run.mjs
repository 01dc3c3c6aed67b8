#!/usr/bin/env node
// Frame relay of the screen share, against a real brisel-server on loopback, in Debian's
// Chromium with its fake 1280x720 screen source. For each preset: pictures per second that
// reach a viewer, and the presenter page's main-thread time per picture (snapshot + scale +
// JPEG + upload: the page's main-thread tasks in a Chromium trace of the window, divided by the
// pictures posted; the encoder worker's time beside it).
// Anchor, same run and page: the bare canvas.toBlob JPEG (0.56) of the same 1280x720 frame.
// 720p runs twice: as the app takes snapshots in Chromium (the track's frames read and JPEG-
// encoded in a worker) and the way without a worker (ImageCapture and a canvas on the page).
// Beside the rates, where each presenter cycle's time goes beyond its 33 ms pause (the upload,
// a picture still being encoded when the pause ended, the timer firing late), how long after
// its upload each picture was shown to the viewer and how many never were; and the upload's
// floor in this browser (the same picture posted back to back with a bare fetch), and the
// browser's floor for any request (an empty GET) beside the server's own answer time from Node.
//   node tools/bench/realtime_frame_relay/run.mjs     (re-runs itself under tools/netless)
// Environment: BRISEL_SERVER_BIN (or BRISEL_BUILD_DIR), BENCH_WINDOW_S (default 8).
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { ensureNetless, freePort, repo } from '../shell/lib.mjs';

if (ensureNetless(import.meta.url)) process.exit(0);

const here = path.dirname(fileURLToPath(import.meta.url));
const serverBin = process.env.BRISEL_SERVER_BIN ?? path.join(path.resolve(repo, process.env.BRISEL_BUILD_DIR ?? 'build'), 'bin', 'brisel-server');
const windowMs = Number(process.env.BENCH_WINDOW_S ?? 8) * 1000;
const START_DELAY_MS = 2500;
const WARMUP_MS = 1000;
const ROOM = 'dm-alice-bob';

const scratch = mkdtempSync(path.join(tmpdir(), 'brisel-bench-relay-'));
const port = await freePort();
const base = `http://127.0.0.1:${port}`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let server;
let browser;
let viewerBrowser;

async function post(pathname, body, session) {
  const headers = { 'Content-Type': 'application/json', ...(session ? { 'X-Brisel-Session': session } : {}) };
  const response = await fetch(base + pathname, { method: 'POST', headers, body: JSON.stringify(body) });
  return response.json();
}

/**
 * Milliseconds of top-level tasks in a Chromium trace, by thread kind: the page's main thread
 * (CrRendererMain) and its workers. The presenter has its own browser, so one renderer.
 */
function busyMs(traceBuffer) {
  const { traceEvents } = JSON.parse(traceBuffer.toString());
  const names = new Map();
  for (const e of traceEvents) if (e.ph === 'M' && e.name === 'thread_name') names.set(`${e.pid}:${e.tid}`, e.args.name);
  const busy = { main: 0, worker: 0 };
  for (const e of traceEvents) {
    if (e.ph !== 'X' || e.name !== 'ThreadControllerImpl::RunTask' || typeof e.dur !== 'number') continue;
    const thread = names.get(`${e.pid}:${e.tid}`) ?? '';
    if (thread === 'CrRendererMain') busy.main += e.dur / 1000;
    else if (thread.startsWith('DedicatedWorker')) busy.worker += e.dur / 1000;
  }
  return busy;
}

const RELAY_PAUSE_MS = 33;

function quantile(values, q) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

/**
 * Where a presenter cycle's time goes beyond the pause, from the page's timestamps: the upload,
 * the wait for a picture still being encoded when the pause ended, the timer firing late; and
 * at the viewer, how long after its upload each picture was shown and how many were never shown.
 */
function breakdown({ marks, shown, fetches }) {
  const posts = marks.filter((m) => m.kind === 'post').sort((a, b) => a.start - b.start);
  const snapshots = marks.filter((m) => m.kind === 'snapshot').sort((a, b) => a.start - b.start);
  const cycle = [];
  const upload = [];
  const snapshotMs = [];
  const encodeBeyondPause = [];
  const timerLate = [];
  for (let i = 0; i + 1 < posts.length; i++) {
    const done = posts[i].end;
    // The picture of the next upload: taken after this upload started (with it, when the
    // previous picture was slow, else after it), ready before the next upload.
    const next = snapshots.filter((s) => s.start >= posts[i].start - 0.5 && s.end <= posts[i + 1].start + 0.5).at(-1);
    if (!next) continue;
    cycle.push(posts[i + 1].start - posts[i].start);
    upload.push(posts[i].end - posts[i].start);
    snapshotMs.push(next.end - next.start);
    const pauseEnd = done + RELAY_PAUSE_MS;
    encodeBeyondPause.push(Math.max(0, next.end - pauseEnd));
    timerLate.push(posts[i + 1].start - Math.max(pauseEnd, next.end));
  }
  const shownAt = new Map(shown.map((s) => [s.tag, s.at]));
  const lag = [];
  let missed = 0;
  for (const p of posts) {
    const at = shownAt.get(p.tag);
    if (at === undefined) missed += 1;
    else lag.push(at - p.end);
  }
  const gets = fetches.map((f) => f.end - f.start);
  const getGaps = [];
  for (let i = 0; i + 1 < fetches.length; i++) getGaps.push(fetches[i + 1].start - fetches[i].end);
  const stat = (values) => ({ p50: quantile(values, 0.5), p90: quantile(values, 0.9), mean: values.reduce((a, b) => a + b, 0) / (values.length || 1) });
  return {
    cycle: stat(cycle),
    upload: stat(upload),
    snapshot: stat(snapshotMs),
    encodeBeyondPause: stat(encodeBeyondPause),
    timerLate: stat(timerLate),
    viewerLag: stat(lag),
    missed,
    posted: posts.length,
    get: stat(gets),
    getGap: stat(getGaps),
  };
}

/** The server's own answer time: GET /health back to back from Node on one kept-alive connection. */
async function serverRoundTrip(ms) {
  const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
  const get = () =>
    new Promise((resolve, reject) => {
      http.get({ host: '127.0.0.1', port, path: '/health', agent }, (r) => r.resume().on('end', resolve)).on('error', reject);
    });
  const times = [];
  const end = performance.now() + ms;
  while (performance.now() < end) {
    const started = performance.now();
    await get();
    times.push(performance.now() - started);
  }
  agent.destroy();
  return { requests: times.length, p50: quantile(times, 0.5), p90: quantile(times, 0.9) };
}

async function traced(browserOfPage, page, run) {
  await browserOfPage.startTracing(page, { categories: ['toplevel'] });
  const result = await run();
  return { result, busy: busyMs(await browserOfPage.stopTracing()) };
}

try {
  execFileSync('npx', ['--no-install', 'vite', 'build', '--config', path.join(here, 'vite.bench.config.ts'), '--outDir', path.join(scratch, 'web')], {
    cwd: repo,
    stdio: 'inherit',
  });
  server = spawn(serverBin, ['--listen', `127.0.0.1:${port}`, '--data', path.join(scratch, 'data'), '--web', path.join(scratch, 'web')], {
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  for (let i = 0; ; i++) {
    try {
      if ((await fetch(`${base}/health`)).ok) break;
    } catch {}
    if (i > 100) throw new Error('brisel-server did not start');
    await sleep(100);
  }
  const alice = (await post('/friends/register', { name: 'alice', password: 'bench', mode: 'create' })).session;
  const bob = (await post('/friends/register', { name: 'bob', password: 'bench', mode: 'create' })).session;
  await post('/friends/request', { from: 'alice', to: 'bob' }, alice);
  await post('/friends/respond', { from: 'alice', to: 'bob', accept: true }, bob);

  const launch = () =>
    chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'] });
  browser = await launch();
  viewerBrowser = await launch();
  const presenterPage = await browser.newPage();
  const viewerPage = await viewerBrowser.newPage();
  await presenterPage.goto(`${base}/index.html`);
  await viewerPage.goto(`${base}/index.html`);

  const rows = [];
  const runs = [
    ['1080p', 'app'],
    ['720p', 'app'],
    ['480p', 'app'],
    ['720p', 'page'],
  ];
  for (const [quality, snapshots] of runs) {
    const source = await presenterPage.evaluate(([s, r, q, p]) => window.bench.present(s, r, 'alice', q, p), [alice, ROOM, quality, snapshots]);
    await viewerPage.evaluate(([s, r]) => window.bench.view(s, r, 'alice'), [bob, ROOM]);
    await sleep(START_DELAY_MS + WARMUP_MS);
    const p0 = await presenterPage.evaluate(() => window.bench.presenter());
    const v0 = await viewerPage.evaluate(() => window.bench.viewer());
    await presenterPage.evaluate(() => window.bench.takeMarks());
    await viewerPage.evaluate(() => window.bench.takeMarks());
    const started = Date.now();
    const { busy } = await traced(browser, presenterPage, () => sleep(windowMs));
    const seconds = (Date.now() - started) / 1000;
    const p1 = await presenterPage.evaluate(() => window.bench.presenter());
    const v1 = await viewerPage.evaluate(() => window.bench.viewer());
    const presenterMarks = await presenterPage.evaluate(() => window.bench.takeMarks());
    // Pictures posted at the window's very end may be shown a moment later.
    await sleep(300);
    const viewerMarks = await viewerPage.evaluate(() => window.bench.takeMarks());
    await presenterPage.evaluate(() => window.bench.stopPresenting());
    await viewerPage.evaluate(() => window.bench.stopViewing());
    const posts = p1.posts - p0.posts;
    const grabbed = p1.snapshots - p0.snapshots;
    rows.push({
      quality,
      snapshots,
      source: `${source.width}x${source.height}@${source.frameRate}`,
      viewerPerSecond: (v1.pictures - v0.pictures) / seconds,
      postsPerSecond: posts / seconds,
      mainThreadMsPerPicture: posts ? busy.main / posts : NaN,
      workerMsPerPicture: posts ? busy.worker / posts : NaN,
      snapshotWallMs: grabbed ? (p1.snapshotWallMs - p0.snapshotWallMs) / grabbed : NaN,
      failed: p1.failed,
      breakdown: breakdown({ marks: presenterMarks.marks, shown: viewerMarks.shown, fetches: viewerMarks.fetches }),
    });
    await sleep(500);
  }

  const floor = await presenterPage.evaluate(([s, r]) => window.bench.uploadFloor(s, r, 'alice', 3000), [alice, ROOM]);
  const browserFloor = await presenterPage.evaluate(() => window.bench.requestFloor(3000));
  const serverFloor = await serverRoundTrip(3000);
  const { result: anchor, busy: anchorBusy } = await traced(browser, presenterPage, () => presenterPage.evaluate((ms) => window.bench.anchor(ms), windowMs));

  const f = (n, d = 1) => (Number.isFinite(n) ? n.toFixed(d) : '-');
  console.log(`frame relay, ${windowMs / 1000} s per preset after the ${START_DELAY_MS} ms start delay and ${WARMUP_MS} ms warm-up`);
  console.log('preset  snapshot source             viewer pictures/s  posts/s  main-thread ms/picture  worker ms/picture  snapshot wall ms  failed posts');
  for (const r of rows) {
    console.log(
      `${r.quality.padEnd(7)} ${r.snapshots.padEnd(15)} ${r.source.padEnd(18)} ${f(r.viewerPerSecond).padStart(17)}  ${f(r.postsPerSecond).padStart(7)}  ${f(r.mainThreadMsPerPicture, 2).padStart(22)}  ${f(r.workerMsPerPicture, 2).padStart(17)}  ${f(r.snapshotWallMs, 2).padStart(16)}  ${String(r.failed).padStart(12)}`,
    );
  }
  console.log(`\nwhere a cycle goes (ms, p50 / p90 / mean; the pause itself is ${RELAY_PAUSE_MS} ms)`);
  console.log('preset  snapshot           cycle              upload        snapshot wall   encode past pause     timer late   viewer lag after upload  not shown   viewer GET      GET gap');
  for (const r of rows) {
    const b = r.breakdown;
    const t = (s) => `${f(s.p50)}/${f(s.p90)}/${f(s.mean)}`.padStart(15);
    console.log(
      `${r.quality.padEnd(7)} ${r.snapshots.padEnd(5)} ${t(b.cycle)} ${t(b.upload)} ${t(b.snapshot)} ${t(b.encodeBeyondPause)} ${t(b.timerLate)} ${t(b.viewerLag).padStart(24)} ${`${b.missed}/${b.posted}`.padStart(10)} ${t(b.get)} ${t(b.getGap)}`,
    );
  }
  if (floor) {
    console.log(
      `upload floor: the last ${floor.bytes}-byte picture posted back to back from the page, ${floor.posts} posts: round trip p50 ${f(floor.p50, 2)} ms, p90 ${f(floor.p90, 2)} ms; ` +
        `so at most ${f(1000 / (RELAY_PAUSE_MS + floor.p50))} pictures/s with a ${RELAY_PAUSE_MS} ms pause after each completed upload, even with a free encode`,
    );
  }
  console.log(
    `request floor: an empty GET /health back to back, from the page ${browserFloor.requests} times: p50 ${f(browserFloor.p50, 2)} ms, p90 ${f(browserFloor.p90, 2)} ms; ` +
      `the same from Node on one kept-alive connection ${serverFloor.requests} times: p50 ${f(serverFloor.p50, 3)} ms, p90 ${f(serverFloor.p90, 3)} ms (the server's share)`,
  );
  const anchorMain = anchorBusy.main / anchor.pictures;
  console.log(
    `anchor  bare canvas.toBlob JPEG 0.56 of ${anchor.width}x${anchor.height}: ${f(anchor.pictures / (windowMs / 1000))} pictures/s, main-thread ${f(anchorMain, 2)} ms/picture, wall ${f(anchor.wallMs / anchor.pictures, 2)} ms/picture`,
  );
  for (const at720 of rows.filter((r) => r.quality === '720p')) {
    console.log(
      `720p, ${at720.snapshots} snapshots: ${f(at720.viewerPerSecond)} pictures/s at the viewer (goal >= 25), ${f(at720.mainThreadMsPerPicture, 2)} ms main-thread per picture (goal <= 10); main-thread ratio to the anchor ${f(at720.mainThreadMsPerPicture / anchorMain, 2)}`,
    );
  }
  console.log(`load average while running: ${(await import('node:os')).loadavg().map((l) => l.toFixed(1)).join(' ')} on ${(await import('node:os')).cpus().length} cores`);
} finally {
  await browser?.close().catch(() => undefined);
  await viewerBrowser?.close().catch(() => undefined);
  if (server && server.exitCode === null) {
    server.kill('SIGTERM');
    await new Promise((r) => server.once('exit', r));
  }
  rmSync(scratch, { recursive: true, force: true });
}
