// Shared pieces of the desktop shell benchmarks: an X display, WebKitWebDriver sessions on the
// real `brisel --automation`, process trees and their memory, and a few statistics.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const buildDir = path.resolve(process.env.BRISEL_BUILD_DIR ?? path.join(repo, 'build'));
export const briselBinary = process.env.BRISEL_BIN ?? path.join(buildDir, 'bin', 'brisel');
export const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/** Re-runs this script inside a loopback-only network namespace unless it already is in one. */
export function ensureNetless(scriptUrl) {
  const links = execFileSync('ip', ['-o', 'link', 'show'], { encoding: 'utf8' }).trim().split('\n');
  if (links.length === 1 && links[0].includes(': lo:')) return false;
  execFileSync(path.join(repo, 'tools', 'netless'), [process.execPath, fileURLToPath(scriptUrl), ...process.argv.slice(2)], {
    stdio: 'inherit',
  });
  return true;
}

export async function freePort() {
  return new Promise((done) => {
    const server = createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

/** A fresh user: HOME and XDG folders in a scratch folder. */
export function scratchUser() {
  const dir = mkdtempSync(path.join(tmpdir(), 'brisel-bench-'));
  const env = {
    HOME: path.join(dir, 'home'),
    XDG_DATA_HOME: path.join(dir, 'data'),
    XDG_CACHE_HOME: path.join(dir, 'cache'),
    XDG_CONFIG_HOME: path.join(dir, 'config'),
    XDG_RUNTIME_DIR: path.join(dir, 'runtime'),
    NO_AT_BRIDGE: '1',
  };
  mkdirSync(env.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
  return { dir, env, dispose: () => rmSync(dir, { recursive: true, force: true }) };
}

/** DISPLAY, or an own Xvfb for the length of the run. */
export async function display() {
  if (process.env.DISPLAY) return { name: process.env.DISPLAY, stop: async () => {} };
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await new Promise((done) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) done(text.trim());
    });
  });
  return { name: `:${number}`, stop: async () => { xvfb.kill(); await sleep(100); } };
}

/** Starts a program in its own process group, so the whole group can be ended by its id. */
export function startGroup(command, args, env) {
  return spawn(command, args, { env: { ...process.env, ...env }, stdio: 'ignore', detached: true });
}

export async function stopGroup(child) {
  if (!child || child.exitCode !== null) return;
  try { process.kill(-child.pid, 'SIGTERM'); } catch {}
  for (let i = 0; i < 30 && child.exitCode === null && child.signalCode === null; i++) await sleep(100);
  try { process.kill(-child.pid, 'SIGKILL'); } catch {}
}

/** WebKitWebDriver with one session on brisel --automation. */
export async function shellSession(displayName, env) {
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const driver = startGroup('WebKitWebDriver', [`--port=${port}`], { ...env, DISPLAY: displayName });
  const call = async (method, p, body, ms = 60_000) => {
    const r = await fetch(base + p, {
      method, headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body), signal: AbortSignal.timeout(ms),
    });
    const json = await r.json();
    if (!r.ok) throw new Error(`${method} ${p}: ${JSON.stringify(json.value)}`);
    return json.value;
  };
  for (let i = 0; ; i++) {
    try { await call('GET', '/status', undefined, 1000); break; } catch (e) { if (i > 50) throw e; await sleep(100); }
  }
  const { sessionId } = await call('POST', '/session', { capabilities: { alwaysMatch: {
    browserName: 'Brisel',
    'webkitgtk:browserOptions': { binary: path.resolve(briselBinary), args: ['--automation'] },
  } } }, 30_000);
  return {
    run: (script, args = [], ms) => call('POST', `/session/${sessionId}/execute/sync`, { script, args }, ms),
    stop: async () => {
      await call('DELETE', `/session/${sessionId}`, undefined, 5000).catch(() => {});
      await stopGroup(driver);
    },
  };
}

/** Every process in the tree under `pid` (including it). */
export function processTree(pid) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
    } catch {}
  }
  const tree = [pid];
  for (let i = 0; i < tree.length; i++) for (const [child, parent] of parents) if (parent === tree[i]) tree.push(child);
  return tree;
}

/** Resident and proportional set sizes (KiB) of one process, with its name. */
export function memoryOf(pid) {
  try {
    const status = readFileSync(`/proc/${pid}/status`, 'utf8');
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (text, name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(text)?.[1] ?? 0);
    return { pid, name: /^Name:\s+(.*)$/m.exec(status)?.[1] ?? '?', rss: field(status, 'VmRSS'), pss: field(rollup, 'Pss') };
  } catch {
    return { pid, name: '?', rss: 0, pss: 0 };
  }
}

export function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1))];
}

export const fmt = (n, digits = 3) => Number(n).toFixed(digits);
