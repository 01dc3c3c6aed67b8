#!/usr/bin/env node
// Resident memory of the idle app after start-up, all its processes (UI, web, network, sandbox
// helpers), as RSS and PSS (shared pages split between the processes that map them). Anchors
// from the same run: WebKitGTK's MiniBrowser showing a small page, and brisel showing that same
// small page instead of its web content.
//   node tools/bench/shell/idle-memory.mjs      (re-runs itself under tools/netless)
// Environment: BRISEL_BUILD_DIR or BRISEL_BIN, BENCH_SETTLE_S (default 10).
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { briselBinary, display, ensureNetless, memoryOf, miniBrowser, processTree, scratchUser, sleep, startGroup, stopGroup } from './lib.mjs';

if (!ensureNetless(import.meta.url)) {
  const settle = Number(process.env.BENCH_SETTLE_S ?? 10) * 1000;
  const pageDir = mkdtempSync(path.join(tmpdir(), 'brisel-bench-page-'));
  writeFileSync(path.join(pageDir, 'index.html'),
    '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Brisel</title></head>' +
    '<body style="background:#15171c;color:#e6e8ee"><div id="root"><h1>Brisel</h1></div></body></html>');
  const screen = await display();
  const measure = async (label, command, args, env) => {
    const user = scratchUser();
    const child = startGroup(command, args, { ...user.env, ...env, DISPLAY: screen.name });
    await sleep(settle);
    if (child.exitCode !== null || child.signalCode !== null) {
      console.log(`${label.padEnd(34)} ended before it was measured (${child.exitCode ?? child.signalCode})`);
      user.dispose();
      return;
    }
    const processes = processTree(child.pid).map(memoryOf);
    await stopGroup(child);
    user.dispose();
    const mib = (kib) => (kib / 1024).toFixed(1).padStart(7);
    const rss = processes.reduce((a, p) => a + p.rss, 0);
    const pss = processes.reduce((a, p) => a + p.pss, 0);
    console.log(`${label.padEnd(34)} RSS ${mib(rss)} MiB   PSS ${mib(pss)} MiB   ${processes.length} processes`);
    for (const p of processes) if (p.rss > 0) console.log(`    ${p.name.padEnd(30)} RSS ${mib(p.rss)} MiB   PSS ${mib(p.pss)} MiB`);
  };
  try {
    console.log(`Idle resident memory ${settle / 1000} s after start:`);
    await measure('brisel (embedded web content)', briselBinary, [], {});
    await measure('brisel (small page)', briselBinary, ['--automation'], { BRISEL_AUTOMATION_WEB_DIR: pageDir });
    await measure('MiniBrowser (small page, sandbox)', miniBrowser, ['--enable-sandbox', `file://${pageDir}/index.html`], {});
  } finally {
    await screen.stop();
    rmSync(pageDir, { recursive: true, force: true });
  }
}
