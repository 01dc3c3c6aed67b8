#!/usr/bin/env node
// Cold start to the first painted frame: from starting the process until the page, after its
// first two animation frames, reports to a loopback server. The same page is loaded by the real
// brisel (from its own origin; the page comes from a folder, which needs the automation flag)
// and by WebKitGTK's MiniBrowser (file://, web process sandbox on like brisel), alternating. All
// starts share one scratch user (so the font cache is warm for both, as on a used desktop), after
// one unmeasured start of each.
//   node tools/bench/shell/cold-start.mjs      (re-runs itself under tools/netless)
// Environment: BRISEL_BUILD_DIR or BRISEL_BIN, BENCH_ROUNDS (default 7).
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { briselBinary, display, ensureNetless, fmt, miniBrowser, quantile, scratchUser, sleep, startGroup, stopGroup } from './lib.mjs';

if (!ensureNetless(import.meta.url)) {
  const rounds = Number(process.env.BENCH_ROUNDS ?? 7);
  let painted = () => {};
  const server = http.createServer((request, response) => {
    response.writeHead(204, { 'access-control-allow-origin': '*' });
    response.end();
    if (request.url?.startsWith('/painted')) painted();
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const port = server.address().port;
  const pageDir = mkdtempSync(path.join(tmpdir(), 'brisel-bench-page-'));
  writeFileSync(path.join(pageDir, 'index.html'), `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Brisel</title>
<style>html,body{margin:0;height:100%;background:#15171c;color:#e6e8ee;font:16px sans-serif}</style></head>
<body><div id="root"><h1>Brisel</h1><p>First frame.</p></div>
<script>requestAnimationFrame(() => requestAnimationFrame(() =>
  fetch('http://127.0.0.1:${port}/painted', { mode: 'no-cors' }).catch(() => {})));</script>
</body></html>`);

  const screen = await display();
  const user = scratchUser();
  const once = async (command, args, env) => {
    const reached = new Promise((done) => { painted = done; });
    const started = performance.now();
    const child = startGroup(command, args, { ...user.env, ...env, DISPLAY: screen.name });
    const outcome = await Promise.race([reached.then(() => performance.now() - started), sleep(30_000).then(() => NaN)]);
    await stopGroup(child);
    await sleep(300);
    return outcome;
  };
  const brisel = [], mini = [];
  const briselArgs = [briselBinary, ['--automation'], { BRISEL_AUTOMATION_WEB_DIR: pageDir }];
  const miniArgs = [miniBrowser, ['--enable-sandbox', `file://${pageDir}/index.html`], {}];
  try {
    await once(...briselArgs);
    await once(...miniArgs);
    for (let i = 0; i < rounds; i++) {
      brisel.push(await once(...briselArgs));
      mini.push(await once(...miniArgs));
    }
  } finally {
    await screen.stop();
    server.close();
    rmSync(pageDir, { recursive: true, force: true });
    user.dispose();
  }
  const row = (label, values) =>
    `${label.padEnd(14)} median ${fmt(quantile(values, 0.5), 0)} ms   min ${fmt(Math.min(...values), 0)} ms   max ${fmt(Math.max(...values), 0)} ms   (${values.map((v) => fmt(v, 0)).join(', ')})`;
  console.log(`Cold start to first painted frame, ${rounds} alternating rounds:`);
  console.log(row('brisel', brisel));
  console.log(row('MiniBrowser', mini));
  console.log(`ratio brisel / MiniBrowser (median): ${fmt(quantile(brisel, 0.5) / quantile(mini, 0.5), 2)}`);
}
