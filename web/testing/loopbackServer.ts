import http from 'node:http';
import type { AddressInfo } from 'node:net';

export interface SeenRequest {
  readonly method: string;
  readonly url: string;
  readonly headers: http.IncomingHttpHeaders;
  readonly body: string;
}

export type Route = (request: SeenRequest, response: http.ServerResponse) => void | Promise<void>;

/** A small real HTTP server on 127.0.0.1 that records what it was sent. */
export class LoopbackServer {
  readonly seen: SeenRequest[] = [];
  private readonly server: http.Server;
  private port = 0;

  constructor(private readonly route: Route) {
    this.server = http.createServer((req, res) => {
      const chunks: Buffer[] = [];
      req.on('data', (c: Buffer) => chunks.push(c));
      req.on('end', () => {
        const seen = { method: req.method ?? '', url: req.url ?? '', headers: req.headers, body: Buffer.concat(chunks).toString() };
        this.seen.push(seen);
        void Promise.resolve(this.route(seen, res)).catch(() => res.destroy());
      });
    });
  }

  async start(): Promise<this> {
    await new Promise<void>((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    this.port = (this.server.address() as AddressInfo).port;
    return this;
  }

  get base(): string {
    return `http://127.0.0.1:${this.port}`;
  }

  paths(): string[] {
    return this.seen.map((s) => s.url);
  }

  /** Stops listening and drops open connections, so the next request is refused. */
  async stop(): Promise<void> {
    this.server.closeAllConnections();
    await new Promise<void>((resolve) => this.server.close(() => resolve()));
  }
}

/** A base on which nothing listens: a port taken from a server that was then closed. */
export async function deadBase(): Promise<string> {
  const server = await new LoopbackServer(() => undefined).start();
  const base = server.base;
  await server.stop();
  return base;
}

export function json(res: http.ServerResponse, status: number, value: unknown): void {
  res.writeHead(status, { 'Content-Type': 'application/json' });
  res.end(JSON.stringify(value));
}
