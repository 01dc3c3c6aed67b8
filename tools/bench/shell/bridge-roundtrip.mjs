#!/usr/bin/env node
// Bridge round trip in the real shell: 1000 sequential calls of a cheap command from the page
// (through the script message handler, the command runner's worker and back), beside 1000 fetch
// round trips from the same page to a loopback HTTP server (keep-alive), in the same run.
// This WebKit rounds performance.now() to whole milliseconds, so single calls cannot be timed
// finely: the calls run in batches of 10, the median is that of the per-call time within each
// batch (batch time / 10), and the p99 is of single calls at the 1 ms resolution.
//   node tools/bench/shell/bridge-roundtrip.mjs      (re-runs itself under tools/netless)
// Environment: BRISEL_BUILD_DIR or BRISEL_BIN, BENCH_CALLS (default 1000).
import http from 'node:http';
import path from 'node:path';
import { display, ensureNetless, fmt, quantile, repo, scratchUser, shellSession } from './lib.mjs';

if (!ensureNetless(import.meta.url)) {
  const calls = Number(process.env.BENCH_CALLS ?? 1000);
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
    response.end('"ok"');
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const url = `http://127.0.0.1:${server.address().port}/ping`;
  const screen = await display();
  const user = scratchUser();
  const shell = await shellSession(screen.name, {
    ...user.env, BRISEL_AUTOMATION_WEB_DIR: path.join(repo, 'tests/e2e/shell/fixtures/page'),
  });
  try {
    const result = await shell.run(`
      const [calls, url] = arguments;
      const time = async (once) => {
        const single = [], batched = [];
        for (let i = 0; i < 50; i++) await once();  // warm-up
        for (let i = 0; i < calls; i++) { const t = performance.now(); await once(); single.push(performance.now() - t); }
        for (let b = 0; b < calls / 10; b++) {
          const t = performance.now();
          for (let i = 0; i < 10; i++) await once();
          batched.push((performance.now() - t) / 10);
        }
        return { single, batched };
      };
      return (async () => ({
        command: await time(() => window.__BRISEL__.invoke('stop_game', '{}').catch(() => null)),
        facility: await time(() => window.__BRISEL__.platform('window.isFullscreen', '{}')),
        fetch: await time(() => fetch(url).then((r) => r.text())),
      }))();`, [calls, url], 300_000);
    const row = (label, { single, batched }) =>
      `${label.padEnd(44)} median ${fmt(quantile(batched, 0.5))} ms   p99 ${fmt(quantile(single, 0.99), 0)} ms   mean ${fmt(single.reduce((a, b) => a + b, 0) / single.length)} ms`;
    console.log(`Bridge round trip, ${calls} sequential calls each, same page, same run:`);
    console.log(row('bridge: command stop_game (worker thread)', result.command));
    console.log(row('bridge: facility window.isFullscreen (UI)', result.facility));
    console.log(row('fetch: loopback HTTP (keep-alive)', result.fetch));
    console.log(`ratio bridge command / fetch (median): ${fmt(quantile(result.command.batched, 0.5) / quantile(result.fetch.batched, 0.5), 2)}`);
  } finally {
    await shell.stop();
    await screen.stop();
    server.close();
    user.dispose();
  }
}
