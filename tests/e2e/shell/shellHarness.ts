// Drives the real `brisel` under X: a display (the one given, or an own Xvfb + openbox),
// WebKitWebDriver over plain W3C HTTP (every call with a time-out), and small X helpers
// (xdotool, xwininfo) for what WebDriver cannot see: the window manager and native drags.
import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const repo = resolve(import.meta.dirname, '../../..');
const buildDir = resolve(process.env.BRISEL_BUILD_DIR ?? join(repo, 'build'));

export const briselBinary = process.env.BRISEL_BIN ?? join(buildDir, 'bin', 'brisel');
export const dragSourceBinary = join(buildDir, 'bin', 'brisel_drag_source');
export const testPageDir = join(import.meta.dirname, 'fixtures', 'page');

export const sleep = (ms: number) => new Promise<void>((done) => setTimeout(done, ms));

export async function until<T>(what: string, probe: () => Promise<T | undefined | null | false>, ms = 10_000): Promise<T> {
  const end = Date.now() + ms;
  for (;;) {
    const value = await probe().catch(() => undefined);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

export async function freePort(host = '127.0.0.1'): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once('error', fail);
    server.listen(0, host, () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => done(port));
    });
  });
}

/** A scratch folder (HOME, XDG folders) removed by `dispose`. */
export class Scratch {
  readonly dir = mkdtempSync(join(tmpdir(), 'brisel-shell-e2e-'));
  path(...parts: string[]) { return join(this.dir, ...parts); }
  /** The environment of an isolated user: data, cache, config and runtime folders here. */
  userEnv(): Record<string, string> {
    mkdirSync(this.path('runtime'), { recursive: true, mode: 0o700 });
    return {
      HOME: this.path('home'),
      XDG_DATA_HOME: this.path('data'),
      XDG_CACHE_HOME: this.path('cache'),
      XDG_CONFIG_HOME: this.path('config'),
      XDG_RUNTIME_DIR: this.path('runtime'),
      NO_AT_BRIDGE: '1',
    };
  }
  /** WebKit's helper processes may still be writing their caches for a moment after the app ends. */
  dispose() {
    try { rmSync(this.dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 }); } catch { /* left in /tmp */ }
  }
}

const children = new Set<ChildProcess>();
export function startProcess(command: string, args: string[], env: Record<string, string | undefined>): ChildProcess {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'ignore', 'pipe'] });
  child.stderr?.on('data', (chunk: Buffer) => { if (process.env.BRISEL_E2E_VERBOSE) process.stderr.write(chunk); });
  children.add(child);
  child.once('exit', () => children.delete(child));
  return child;
}

export async function stopProcess(child: ChildProcess | undefined): Promise<void> {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise<void>((done) => child.once('exit', () => done()));
  child.kill('SIGTERM');
  await Promise.race([exited, sleep(3000)]);
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
}

/** The X display: the one in DISPLAY, or an own Xvfb (with openbox, for full screen and focus). */
export class Display {
  name = process.env.DISPLAY ?? '';
  private own: ChildProcess[] = [];

  async start(): Promise<void> {
    if (this.name) return;
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    this.own.push(xvfb);
    const number = await new Promise<string>((done, fail) => {
      let text = '';
      const timer = setTimeout(() => fail(new Error('Xvfb did not start')), 10_000);
      (xvfb.stdio[3] as NodeJS.ReadableStream).on('data', (chunk: Buffer) => {
        text += chunk.toString();
        if (text.includes('\n')) { clearTimeout(timer); done(text.trim()); }
      });
    });
    this.name = `:${number}`;
    this.own.push(spawn('openbox', [], { env: { ...process.env, DISPLAY: this.name }, stdio: 'ignore' }));
    await sleep(300);
  }

  async stop(): Promise<void> {
    for (const child of this.own.reverse()) await stopProcess(child);
    this.own = [];
  }

  async x(command: string, args: string[], ms = 10_000): Promise<string> {
    const { stdout } = await run(command, args, { env: { ...process.env, DISPLAY: this.name }, timeout: ms });
    return stdout;
  }

  /** The id of the first window whose title is exactly `title` (waits for it). */
  async findWindow(title: string, ms = 15_000): Promise<string> {
    return until(`a window titled "${title}"`, async () => {
      const out = await this.x('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]).catch(() => '');
      return out.split('\n').filter(Boolean)[0];
    }, ms);
  }

  async windowInfo(id: string): Promise<{ x: number; y: number; width: number; height: number; viewable: boolean }> {
    const out = await this.x('xwininfo', ['-id', id]);
    const num = (label: string) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(out)?.[1] ?? NaN);
    return {
      x: num('Absolute upper-left X'),
      y: num('Absolute upper-left Y'),
      width: num('Width'),
      height: num('Height'),
      viewable: /Map State:\s+IsViewable/.test(out),
    };
  }

  async activeWindow(): Promise<string> {
    return (await this.x('xdotool', ['getactivewindow']).catch(() => '')).trim();
  }
}

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

/** WebKitWebDriver with one session on the real `brisel --automation`. */
export class ShellSession {
  private driver?: ChildProcess;
  private base = '';
  private id = '';

  constructor(private readonly display: Display, private readonly env: Record<string, string>) {}

  async start(): Promise<void> {
    const port = await freePort();
    this.base = `http://127.0.0.1:${port}`;
    this.driver = startProcess('WebKitWebDriver', [`--port=${port}`], { ...this.env, DISPLAY: this.display.name });
    await until('WebKitWebDriver', async () => (await this.call('GET', '/status', undefined, 1000)) as unknown);
    const session = (await this.call('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          browserName: 'Brisel',
          'webkitgtk:browserOptions': { binary: resolve(briselBinary), args: ['--automation'] },
        },
      },
    }, 30_000)) as { sessionId: string };
    this.id = session.sessionId;
    // The session answers once the window exists; a script run before its page has loaded fails
    // with an empty "unknown error" on a busy machine.
    await until('the shell page to load', async () => (await this.run<string>('return document.readyState;', [], 5000)) === 'complete', 30_000);
  }

  async stop(): Promise<void> {
    if (this.id) await this.call('DELETE', `/session/${this.id}`, undefined, 5000).catch(() => undefined);
    this.id = '';
    await stopProcess(this.driver);
  }

  async call(method: string, path: string, body?: unknown, ms = 15_000): Promise<Json> {
    const response = await fetch(this.base + path, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(ms),
    });
    const json = (await response.json()) as { value: Json };
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  }

  /** Runs `body` as a synchronous script (a returned Promise is awaited by the driver). */
  async run<T = Json>(body: string, args: Json[] = [], ms = 15_000): Promise<T> {
    return (await this.call('POST', `/session/${this.id}/execute/sync`, { script: body, args }, ms)) as T;
  }

  /** A real click (synthesised by WebKit, so it counts as a user gesture). */
  async click(selector: string): Promise<void> {
    const element = (await this.call('POST', `/session/${this.id}/element`, { using: 'css selector', value: selector })) as Record<string, string>;
    const elementId = Object.values(element)[0];
    await this.call('POST', `/session/${this.id}/element/${elementId}/click`, {});
  }

  /** The WebDriver id of the first element `css` matches, once the page shows one. */
  async find(css: string, ms = 12_000): Promise<string> {
    return until(`element ${css}`, async () => {
      const found = (await this.call('POST', `/session/${this.id}/elements`, { using: 'css selector', value: css })) as Array<Record<string, string>>;
      return found[0] ? Object.values(found[0])[0] : undefined;
    }, ms);
  }

  /** Types into the element as keys ('\uE007' is Enter), after clearing it when `clear` is set. */
  async type(css: string, text: string, { clear = false, ms = 12_000 } = {}): Promise<void> {
    const id = await this.find(css, ms);
    if (clear) await this.call('POST', `/session/${this.id}/element/${id}/clear`, {});
    await this.call('POST', `/session/${this.id}/element/${id}/value`, { text });
  }

  /** Presses keys as the user would: `keys` in order, down, then up in reverse ('\uE009' is Control). */
  async chord(...keys: string[]): Promise<void> {
    const actions = [...keys.map((value) => ({ type: 'keyDown', value })), ...[...keys].reverse().map((value) => ({ type: 'keyUp', value }))];
    await this.call('POST', `/session/${this.id}/actions`, { actions: [{ type: 'key', id: 'keys', actions }] });
  }

  /** The text of every element `css` matches, joined with "|". */
  async textOf(css: string): Promise<string> {
    return this.run<string>(`return Array.from(document.querySelectorAll(arguments[0])).map((e) => e.textContent).join('|');`, [css]);
  }

  /** Waits until the elements' text holds `expected`; a timeout says what they read instead. */
  async waitForText(css: string, expected: string, ms = 12_000): Promise<void> {
    try {
      await until(`"${expected}" in ${css}`, async () => (await this.textOf(css)).includes(expected), ms);
    } catch (error) {
      throw new Error(`${(error as Error).message}; it reads ${JSON.stringify(await this.textOf(css).catch(() => '?'))}`);
    }
  }

  async url(): Promise<string> { return (await this.call('GET', `/session/${this.id}/url`)) as string; }
  async navigate(url: string): Promise<void> { await this.call('POST', `/session/${this.id}/url`, { url }); }
  async refresh(): Promise<void> { await this.call('POST', `/session/${this.id}/refresh`, {}); }

  /** Calls the bridge from the page: { ok, value } or { ok: false, error }. */
  async bridge(kind: 'invoke' | 'platform', name: string, args: string): Promise<{ ok: boolean; value?: string; error?: string }> {
    return this.run(
      `return window.__BRISEL__[arguments[0]](arguments[1], arguments[2]).then(
         (value) => ({ ok: true, value }), (error) => ({ ok: false, error: error.message }));`,
      [kind, name, args],
    );
  }
}

export function readText(path: string): string {
  try { return readFileSync(path, 'utf8'); } catch { return ''; }
}

/** True inside a network namespace of our own (only lo), where tests may change addresses. */
export async function inIsolatedNetwork(): Promise<boolean> {
  const { stdout } = await run('ip', ['-o', 'link', 'show']);
  const links = stdout.split('\n').filter(Boolean).map((line) => line.split(':')[1]?.trim());
  return links.length === 1 && links[0] === 'lo';
}
