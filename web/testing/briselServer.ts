// A real brisel-server for Node tests, on a free loopback port with its own scratch data folder
// (run such tests under tools/netless). Tests skip, with the reason, when no binary was built.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const serverBin = process.env.BRISEL_SERVER_BIN ?? path.join(path.resolve(repo, process.env.BRISEL_BUILD_DIR ?? 'build'), 'bin', 'brisel-server');
export const haveServer = existsSync(serverBin);

/** A port nothing listens on now: taken from a probe that was closed again. */
export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const address = probe.address();
      probe.close(() => (typeof address === 'object' && address ? resolve(address.port) : reject(new Error('no port'))));
    });
  });
}

/**
 * One server process. It can be stopped and started again on the same port and data folder, as
 * a restart does; `dispose` stops it and removes the folder.
 */
export class BriselServer {
  private child: ChildProcess | null = null;
  private port = 0;
  private scratch = '';

  constructor(private readonly scratchPrefix: string) {}

  get origin(): string {
    return `http://127.0.0.1:${this.port}`;
  }

  /** Starts the process and waits until /health answers (10 s at the most). */
  async start(): Promise<void> {
    if (!this.scratch) {
      this.scratch = mkdtempSync(path.join(tmpdir(), this.scratchPrefix));
      this.port = await freePort();
    }
    const child = spawn(serverBin, ['--listen', `127.0.0.1:${this.port}`, '--data', path.join(this.scratch, 'data')], { stdio: ['ignore', 'ignore', 'inherit'] });
    this.child = child;
    const end = Date.now() + 10_000;
    for (;;) {
      if (child.exitCode !== null) throw new Error(`brisel-server exited with ${child.exitCode}`);
      try {
        if ((await fetch(`${this.origin}/health`)).ok) return;
      } catch {
        // not listening yet
      }
      if (Date.now() > end) throw new Error(`brisel-server did not answer at ${this.origin}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  async stop(): Promise<void> {
    const child = this.child;
    if (!child || child.exitCode !== null || child.signalCode !== null) return;
    const exited = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    await exited;
  }

  async dispose(): Promise<void> {
    await this.stop();
    if (this.scratch) rmSync(this.scratch, { recursive: true, force: true });
  }
}
