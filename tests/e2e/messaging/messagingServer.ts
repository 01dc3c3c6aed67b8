// A real brisel-server on a free loopback port serving a browser bundle built for it, so the page
// finds it as its first server candidate.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { freePort, serverBin } from '../../../web/testing/briselServer';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

export interface MessagingServer {
  readonly origin: string;
  /** The browser bundle the server serves. */
  readonly webDir: string;
  /** The desktop bundle for the shell, when asked for. */
  readonly desktopWebDir: string | null;
  /**
   * POSTs JSON (or GETs without a body) and answers the parsed JSON. `as` names the user whose
   * session (kept from the sign-ups made through here) the request carries; `session` gives one.
   */
  api(pathname: string, body?: unknown, as?: { user?: string; session?: string }): Promise<Record<string, unknown>>;
  stop(): Promise<void>;
}

export interface MessagingServerOptions {
  /** The invite token the server requires (none by default). The bundle is built with it in
   * the environment, as a careless deployment would, and must still leave it out. */
  readonly invite?: string;
  /** Also build the desktop bundle (for the shell) against this server. */
  readonly desktopBundle?: boolean;
}

function buildBundle(outDir: string, target: 'desktop' | 'browser', env: NodeJS.ProcessEnv): void {
  const mode = target === 'browser' ? ['--mode', 'browser'] : [];
  // Vite refuses a second build of this project while one runs: test files building side by side
  // take turns.
  const lock = path.join(tmpdir(), 'brisel-e2e-vite-build.lock');
  execFileSync('flock', [lock, 'npx', '--no-install', 'vite', 'build', '--config', 'web/vite.config.ts', ...mode, '--outDir', outDir, '--emptyOutDir', '--logLevel', 'warn'], {
    cwd: repo,
    env,
    stdio: 'inherit',
  });
}

export async function startMessagingServer(options: MessagingServerOptions = {}): Promise<MessagingServer> {
  if (!existsSync(serverBin)) throw new Error(`No brisel-server at ${serverBin}: build it (or set BRISEL_SERVER_BIN).`);
  const scratch = mkdtempSync(path.join(tmpdir(), 'brisel-e2e-msg-'));
  const port = await freePort();
  const origin = `http://127.0.0.1:${port}`;
  const webDir = path.join(scratch, 'web');
  const invite = options.invite ?? '';
  const buildEnv = { ...process.env, BRISEL_SERVER: origin, BRISEL_INVITE_TOKEN: invite };
  buildBundle(webDir, 'browser', buildEnv);
  const desktopWebDir = options.desktopBundle ? path.join(scratch, 'desktop-web') : null;
  if (desktopWebDir) buildBundle(desktopWebDir, 'desktop', buildEnv);
  const inviteArgs = invite === '' ? [] : ['--invite', invite];
  const child: ChildProcess = spawn(serverBin, ['--listen', `127.0.0.1:${port}`, '--data', path.join(scratch, 'data'), '--web', webDir, ...inviteArgs], {
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  for (let i = 0; ; i++) {
    try {
      if ((await fetch(`${origin}/health`)).ok) break;
    } catch {
      // not listening yet
    }
    if (child.exitCode !== null) throw new Error(`brisel-server exited at start with status ${child.exitCode}`);
    if (i > 100) throw new Error(`brisel-server did not answer at ${origin}`);
    await new Promise((r) => setTimeout(r, 100));
  }
  const sessions = new Map<string, string>();
  return {
    origin,
    webDir,
    desktopWebDir,
    async api(pathname, body, as = {}) {
      const session = as.session ?? (as.user !== undefined ? sessions.get(as.user) : undefined);
      const headers: Record<string, string> = {
        ...(invite === '' ? {} : { 'X-Brisel-Invite': invite }),
        ...(body === undefined ? {} : { 'Content-Type': 'application/json' }),
        ...(session !== undefined ? { 'X-Brisel-Session': session } : {}),
      };
      const init: RequestInit = body === undefined ? { headers } : { method: 'POST', headers, body: JSON.stringify(body) };
      const answer = (await (await fetch(origin + pathname, init)).json()) as Record<string, unknown>;
      if (pathname === '/friends/register' && typeof answer.session === 'string') {
        sessions.set(String((body as { name: string }).name), answer.session);
      }
      return answer;
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((r) => child.once('exit', r));
        child.kill('SIGTERM');
        await exited;
      }
      rmSync(scratch, { recursive: true, force: true });
    },
  };
}
