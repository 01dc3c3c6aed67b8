// One `brisel-cli session` process holding the voice engine: commands go in as lines, answers
// and "voice://" events come back as JSON lines. Ended by its PID.
import { spawn, type ChildProcess } from 'node:child_process';
import path from 'node:path';
import { createInterface } from 'node:readline';

export const BUILD_DIR = path.resolve(process.env.BRISEL_BUILD_DIR ?? 'build');

export interface EngineEvent {
  readonly event: string;
  readonly payload: Record<string, unknown>;
}

interface Line {
  command?: string;
  answer?: unknown;
  error?: string;
  event?: string;
  payload?: Record<string, unknown>;
}

export class EngineSession {
  readonly events: EngineEvent[] = [];
  private readonly answers: Line[] = [];
  private readonly waiters: Array<() => void> = [];
  private readonly process: ChildProcess;
  private stderr = '';

  constructor(env: Record<string, string>) {
    // No STUN server exists in the loopback-only namespace: host candidates only.
    this.process = spawn(path.join(BUILD_DIR, 'bin', 'brisel-cli'), ['session'], {
      env: { ...process.env, BRISEL_STUN_SERVERS: '', ...env },
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    this.process.stderr!.on('data', (chunk: Buffer) => (this.stderr += chunk.toString()));
    createInterface({ input: this.process.stdout! }).on('line', (text) => {
      const line = JSON.parse(text) as Line;
      if (line.event) this.events.push({ event: line.event, payload: line.payload ?? {} });
      else this.answers.push(line);
      for (const wake of this.waiters.splice(0)) wake();
    });
  }

  /** The session's process id (its threads are under /proc/PID/task). */
  get pid(): number {
    return this.process.pid!;
  }

  /** Runs a command; resolves with its answer, rejects with its error text. */
  async invoke(command: string, args?: Record<string, unknown>, timeoutMs = 15_000): Promise<unknown> {
    this.process.stdin!.write(args === undefined ? `${command}\n` : `${command} ${JSON.stringify(args)}\n`);
    const line = await this.until(() => {
      const at = this.answers.findIndex((a) => a.command === command);
      return at < 0 ? undefined : this.answers.splice(at, 1)[0];
    }, timeoutMs, `the answer to ${command}`);
    if (line.error !== undefined) throw new Error(line.error);
    return line.answer;
  }

  /** The events named `name` so far. */
  named(name: string): Array<Record<string, unknown>> {
    return this.events.filter((e) => e.event === name).map((e) => e.payload);
  }

  /** Waits until `pick` finds something in the lines read so far. */
  until<T>(pick: () => T | undefined, timeoutMs: number, what: string): Promise<T> {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no ${what} within ${timeoutMs} ms; stderr: ${this.stderr}`)), timeoutMs);
      const check = () => {
        const found = pick();
        if (found !== undefined) {
          clearTimeout(timer);
          resolve(found);
        } else {
          this.waiters.push(check);
        }
      };
      check();
    });
  }

  /** Ends the session as the shell's exit does: input closes, the process must leave by itself. */
  async close(): Promise<number | null> {
    if (this.process.exitCode !== null) return this.process.exitCode;
    const exited = new Promise<number | null>((done) => this.process.once('exit', (code) => done(code)));
    this.process.stdin!.end();
    const timer = setTimeout(() => this.process.pid && this.process.kill('SIGKILL'), 10_000);
    const code = await exited;
    clearTimeout(timer);
    return code;
  }
}
