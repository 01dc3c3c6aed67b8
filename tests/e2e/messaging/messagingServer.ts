// A real brisel-server on a free loopback port serving a web bundle built for it, so the page
// finds it as its first server candidate.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const buildDir = path.resolve(repo, process.env.BRISEL_BUILD_DIR ?? 'build');
const serverBin = process.env.BRISEL_SERVER_BIN ?? path.join(buildDir, 'bin', 'brisel-server');

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const address = probe.address();
      probe.close(() => (typeof address === 'object' && address ? resolve(address.port) : reject(new Error('no port'))));
    });
  });
}

export interface MessagingServer {
  readonly origin: string;
  readonly webDir: string;
  /**
   * POSTs JSON (or GETs without a body) and answers the parsed JSON. `as` names the user whose
   * session (kept from the sign-ups made through here) the request carries; `session` gives one.
   */
  api(pathname: string, body?: unknown, as?: { user?: string; session?: string }): Promise<Record<string, unknown>>;
  stop(): Promise<void>;
}

export async function startMessagingServer(): Promise<MessagingServer> {
  if (!existsSync(serverBin)) throw new Error(`No brisel-server at ${serverBin}: build it (or set BRISEL_SERVER_BIN).`);
  const scratch = mkdtempSync(path.join(tmpdir(), 'brisel-e2e-msg-'));
  const port = await freePort();
  const origin = `http://127.0.0.1:${port}`;
  const webDir = path.join(scratch, 'web');
  execFileSync('npx', ['--no-install', 'vite', 'build', '--config', 'web/vite.config.ts', '--outDir', webDir, '--emptyOutDir', '--logLevel', 'warn'], {
    cwd: repo,
    env: { ...process.env, BRISEL_SERVER: origin, BRISEL_INVITE_TOKEN: '' },
    stdio: 'inherit',
  });
  const child: ChildProcess = spawn(serverBin, ['--listen', `127.0.0.1:${port}`, '--data', path.join(scratch, 'data'), '--web', webDir], {
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  for (let i = 0; ; i++) {
    try {
      if ((await fetch(`${origin}/health`)).ok) break;
    } catch {
      // not listening yet
    }
    if (i > 100) throw new Error(`brisel-server did not answer at ${origin}`);
    await new Promise((r) => setTimeout(r, 100));
  }
  const sessions = new Map<string, string>();
  return {
    origin,
    webDir,
    async api(pathname, body, as = {}) {
      const session = as.session ?? (as.user !== undefined ? sessions.get(as.user) : undefined);
      const headers: Record<string, string> = {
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
