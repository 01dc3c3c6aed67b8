export interface ReadRequest {
  readonly id: number;
  readonly address: string;
  readonly headers: Record<string, string>;
}

export type ReadReply = { readonly id: number; readonly status: number; readonly body: string } | { readonly id: number; readonly failed: true };

/** The part of a Worker the channel uses. */
export interface WorkerLike {
  postMessage(message: ReadRequest): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<ReadReply>) => void): void;
  addEventListener(type: 'error', listener: () => void): void;
}

export type Fallback = (address: string, init?: RequestInit) => Promise<Response>;

/**
 * Sends plain reads through a worker so their fetching and response handling stay off the main
 * thread. Anything the worker cannot settle cleanly — a failed request, a gateway status, a
 * worker that could not start — goes to the page's own request wrapper instead, which keeps its
 * failover. Writes always go to the wrapper.
 */
export class ReadChannel {
  private nextId = 1;
  private broken = false;
  private readonly pending = new Map<number, (reply: ReadReply | null) => void>();

  constructor(
    private readonly worker: WorkerLike | null,
    private readonly fallback: Fallback,
    private readonly headersFor: (init?: RequestInit) => Record<string, string>,
    private readonly needsFallback: (status: number) => boolean,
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
      return this.fallback(address, init);
    }
  }

  /** A plain read's body text; the worker's answer is taken as it is, without building a Response. */
  async text(address: string): Promise<string> {
    const answer = await this.answer(address);
    return answer instanceof Response ? answer.text() : answer.body;
  }

  private async answer(address: string, init?: RequestInit): Promise<Response | { readonly status: number; readonly body: string }> {
    const method = init?.method?.toUpperCase() ?? 'GET';
    if (!this.worker || this.broken || method !== 'GET' || init?.body != null || init?.signal) return this.fallback(address, init);
    const id = this.nextId++;
    const reply = await new Promise<ReadReply | null>((resolve) => {
      this.pending.set(id, resolve);
      try {
        this.worker!.postMessage({ id, address, headers: this.headersFor(init) });
      } catch {
        this.pending.delete(id);
        this.breakDown();
        resolve(null);
      }
    });
    if (reply && 'failed' in reply) {
      const answer = await this.fallback(address, init);
      // The page reached the server where the worker could not (a webview that does not let
      // workers fetch, say): stop using the worker rather than pay for two requests each time.
      this.breakDown();
      return answer;
    }
    if (!reply || this.needsFallback(reply.status)) return this.fallback(address, init);
    return reply;
  }

  /** The worker is gone: what it still owed and everything after goes to the fallback. */
  private breakDown(): void {
    this.broken = true;
    const owed = [...this.pending.values()];
    this.pending.clear();
    for (const settle of owed) settle(null);
  }
}
