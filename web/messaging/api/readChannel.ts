import type { FailoverOutcome } from '../../server/connection';

export interface ReadRequest {
  readonly id: number;
  readonly address: string;
  readonly headers: Record<string, string>;
}

/** The worker's answer: the status and body text, or that the request failed (and why). */
export type ReadReply =
  | { readonly id: number; readonly status: number; readonly body: string }
  | { readonly id: number; readonly failed: true; readonly error?: string };

/** The part of a Worker the channel uses. */
export interface WorkerLike {
  postMessage(message: ReadRequest): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<ReadReply>) => void): void;
  addEventListener(type: 'error', listener: () => void): void;
}

/** The page's request wrapper, as far as the channel needs it. */
export interface PageServer {
  request(address: string, init?: RequestInit): Promise<Response>;
  currentBase(): string;
  failOver(address: string, init: RequestInit | undefined, baseUsed: string): Promise<FailoverOutcome>;
}

/**
 * Sends plain reads through a worker so their fetching and response handling stay off the main
 * thread. A read that failed in the worker, or met a gateway status there, goes straight to the
 * wrapper's failover step (probe, then the new base once): the worker's attempt was the first
 * one. Writes, and everything once the worker is gone, go to the wrapper itself.
 */
export class ReadChannel {
  private nextId = 1;
  private broken = false;
  private readonly pending = new Map<number, (reply: ReadReply | null) => void>();

  constructor(
    private readonly worker: WorkerLike | null,
    private readonly server: PageServer,
    private readonly headersFor: (init?: RequestInit) => Record<string, string>,
    private readonly isGatewayStatus: (status: number) => boolean,
    /** Hears the status of every answer that did not go through the wrapper, with the headers sent. */
    private readonly observe: (status: number, headers: Record<string, string>) => void = () => undefined,
  ) {
    worker?.addEventListener('message', (event) => {
      const settle = this.pending.get(event.data.id);
      this.pending.delete(event.data.id);
      settle?.(event.data);
    });
    worker?.addEventListener('error', () => this.breakDown());
  }

  async request(address: string, init?: RequestInit): Promise<Response> {
    const answer = await this.answer(address, init);
    if (answer instanceof Response) return answer;
    try {
      return new Response(answer.body, { status: answer.status });
    } catch {
      // A status that cannot carry a body (204, 304...): let the wrapper answer it as usual.
      return this.server.request(address, init);
    }
  }

  /** A plain read's body text; the worker's answer is taken as it is, without building a Response. */
  async text(address: string): Promise<string> {
    const answer = await this.answer(address);
    return answer instanceof Response ? answer.text() : answer.body;
  }

  private async answer(address: string, init?: RequestInit): Promise<Response | { readonly status: number; readonly body: string }> {
    const method = init?.method?.toUpperCase() ?? 'GET';
    if (!this.worker || this.broken || method !== 'GET' || init?.body != null || init?.signal) return this.server.request(address, init);
    const baseUsed = this.server.currentBase();
    const id = this.nextId++;
    const headers = this.headersFor(init);
    const reply = await new Promise<ReadReply | null>((resolve) => {
      this.pending.set(id, resolve);
      try {
        this.worker!.postMessage({ id, address, headers });
      } catch {
        this.pending.delete(id);
        this.breakDown();
        resolve(null);
      }
    });
    if (!reply) return this.server.request(address, init);
    if ('failed' in reply) {
      const outcome = await this.server.failOver(address, init, baseUsed);
      if (outcome.kind === 'moved') return this.observed(outcome.response, headers);
      // The page reaches the base that the worker could not (a webview that does not let
      // workers fetch, say): later reads go through the page.
      if (outcome.kind === 'stayed') this.breakDown();
      throw new TypeError(reply.error ?? 'Failed to fetch');
    }
    if (!this.isGatewayStatus(reply.status)) {
      this.observe(reply.status, headers);
      return reply;
    }
    const outcome = await this.server.failOver(address, init, baseUsed);
    return outcome.kind === 'moved' ? this.observed(outcome.response, headers) : reply;
  }

  private observed(response: Response, headers: Record<string, string>): Response {
    this.observe(response.status, headers);
    return response;
  }

  /** The worker is gone: what it still owed and everything after goes to the wrapper. */
  private breakDown(): void {
    this.broken = true;
    const owed = [...this.pending.values()];
    this.pending.clear();
    for (const settle of owed) settle(null);
  }
}
