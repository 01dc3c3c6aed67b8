// A loopback relay in front of the real brisel-server for one desktop shell's native requests
// (its BRISEL_SERVER_URL points here): it passes every request through unchanged, notes the
// paths asked for, and can hold a package download part way, as a slow network would, until
// the test lets it go on.
import { createServer, request, type IncomingMessage, type Server, type ServerResponse } from 'node:http';

const REACH_MS = 20_000;

export interface HeldDownload {
  /** Settles once the first `afterBytes` bytes of the package have been sent (fails 20 s after the call). */
  reached(): Promise<void>;
  /** Sends the rest. */
  release(): void;
}

export class ServerRelay {
  /** "GET /games/manifest/duel.json", one entry per request, in arrival order. */
  readonly seen: string[] = [];
  private hold: { afterBytes: number; reached: () => void; released: Promise<void> } | null = null;

  private constructor(
    private readonly server: Server,
    readonly origin: string,
    private readonly target: URL,
  ) {}

  static async start(target: string): Promise<ServerRelay> {
    let relay: ServerRelay | undefined;
    const server = createServer((req, res) => relay!.pass(req, res));
    await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
    const address = server.address();
    const port = typeof address === 'object' && address ? address.port : 0;
    relay = new ServerRelay(server, `http://127.0.0.1:${port}`, new URL(target));
    return relay;
  }

  /** How many GET requests asked for exactly `pathname` (the query left aside). */
  count(pathname: string): number {
    return this.seen.filter((line) => line === `GET ${pathname}`).length;
  }

  /** The next package download stops after `afterBytes` bytes of its body until released. */
  holdNextPackage(afterBytes: number): HeldDownload {
    let reached!: () => void;
    let release!: () => void;
    const reachedPromise = new Promise<void>((done) => (reached = done));
    const released = new Promise<void>((done) => (release = done));
    this.hold = { afterBytes, reached, released };
    return {
      // Said clearly when the download never comes, rather than as the test's own time-out.
      reached: () => {
        let timer: NodeJS.Timeout | undefined;
        const late = new Promise<never>((_, fail) => {
          timer = setTimeout(() => fail(new Error(`no package download reached the relay within ${REACH_MS} ms`)), REACH_MS);
        });
        return Promise.race([reachedPromise, late]).finally(() => clearTimeout(timer));
      },
      release,
    };
  }

  stop(): Promise<void> {
    this.server.closeAllConnections();
    return new Promise((done) => this.server.close(() => done()));
  }

  private pass(req: IncomingMessage, res: ServerResponse): void {
    const pathname = new URL(req.url ?? '/', this.origin).pathname;
    this.seen.push(`${req.method} ${pathname}`);
    const hold = req.method === 'GET' && pathname.startsWith('/games/package/') ? this.hold : null;
    if (hold) this.hold = null;
    const upstream = request(
      { host: this.target.hostname, port: this.target.port, method: req.method, path: req.url, headers: { ...req.headers, host: this.target.host } },
      (answer) => {
        res.writeHead(answer.statusCode ?? 502, answer.headers);
        if (!hold) {
          answer.pipe(res);
          return;
        }
        let sent = 0;
        // The rest of the held chunk, written once released; the end of the body waits for it.
        let rest: Promise<void> = Promise.resolve();
        answer.on('data', (chunk: Buffer) => {
          if (sent >= hold.afterBytes || sent + chunk.length <= hold.afterBytes) {
            sent += chunk.length;
            res.write(chunk);
            return;
          }
          const first = hold.afterBytes - sent;
          sent += chunk.length;
          res.write(chunk.subarray(0, first));
          answer.pause();
          hold.reached();
          rest = hold.released.then(() => {
            res.write(chunk.subarray(first));
            answer.resume();
          });
        });
        answer.on('end', () => void rest.then(() => res.end()));
      },
    );
    upstream.on('error', () => res.destroy());
    // A client that gave up (a cancelled download) is no failure of the relay.
    res.on('error', () => undefined);
    req.pipe(upstream);
  }
}
