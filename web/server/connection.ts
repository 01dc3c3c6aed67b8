import { addInviteQuery, withInviteHeader } from './invite';
import { withSessionHeader } from './session';

export const PROBE_THROTTLE_MS = 30_000;
export const PROBE_TIMEOUT_MS = 1500;

/** Statuses that mean a gateway in front of the server could not reach it. */
export const GATEWAY_STATUSES: ReadonlySet<number> = new Set([502, 503, 504, 521, 522, 523, 524]);

export type FetchLike = (input: string, init?: RequestInit) => Promise<Response>;

export interface ServerConnectionOptions {
  readonly candidates: readonly string[];
  readonly inviteToken: string;
  /** Defaults to the page's fetch, looked up at call time. */
  readonly fetch?: FetchLike;
  /** Milliseconds on any monotonic scale; defaults to Date.now. */
  readonly now?: () => number;
  /** Console line sink; defaults to console.info. */
  readonly log?: (line: string) => void;
  /** The signed-in user's session, sent as "X-Brisel-Session" on every request; '' for none. */
  readonly session?: () => string;
}

/**
 * Where the failover after a failed first attempt led: the answer of another base (`moved`),
 * the same base again because it answered its health probe (`stayed`), or nowhere (`none`).
 */
export type FailoverOutcome =
  | { readonly kind: 'moved'; readonly response: Response }
  | { readonly kind: 'stayed' }
  | { readonly kind: 'none' };

function isCallerAbort(error: unknown, init: RequestInit | undefined): boolean {
  return init?.signal?.aborted === true || (error instanceof DOMException && error.name === 'AbortError');
}

function discardBody(response: Response): void {
  // Frees the connection; an already consumed or locked body is fine to leave alone.
  response.body?.cancel().catch(() => undefined);
}

/**
 * The page's link to the Brisel server: the current base, the health probe that picks it from
 * the candidates, and the request wrapper that fails over to another candidate when the current
 * one is unreachable.
 */
export class ServerConnection {
  readonly candidates: readonly string[];
  readonly inviteToken: string;
  private readonly fetchImpl: FetchLike;
  private readonly now: () => number;
  private readonly log: (line: string) => void;
  private readonly session: () => string;
  private base: string;
  private lastProbeStart: number | null = null;

  constructor(options: ServerConnectionOptions) {
    this.candidates = [...options.candidates];
    this.inviteToken = options.inviteToken;
    this.fetchImpl = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
    this.now = options.now ?? Date.now;
    this.log = options.log ?? ((line) => console.info(line));
    this.session = options.session ?? (() => '');
    this.base = this.candidates[0] ?? '';
  }

  currentBase(): string {
    return this.base;
  }

  /**
   * Tries the candidates in order and makes the first healthy one current. Unforced probes run
   * at most once per 30 s. Never rejects: a failed probe is a candidate that did not answer.
   */
  async probe(force = false): Promise<boolean> {
    const started = this.now();
    if (!force && this.lastProbeStart !== null && started - this.lastProbeStart < PROBE_THROTTLE_MS) {
      return false;
    }
    this.lastProbeStart = started;
    for (const candidate of this.candidates) {
      if (await this.isHealthy(candidate)) {
        if (candidate !== this.base) this.log(`[server] switching Brisel server base to ${candidate}`);
        this.base = candidate;
        return true;
      }
    }
    return false;
  }

  private async isHealthy(candidate: string): Promise<boolean> {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), PROBE_TIMEOUT_MS);
    try {
      const response = await this.fetchImpl(`${candidate}/health`, {
        method: 'GET',
        headers: withInviteHeader(undefined, this.inviteToken),
        signal: controller.signal,
        cache: 'no-store',
      });
      discardBody(response);
      return response.status >= 200 && response.status <= 299;
    } catch {
      return false;
    } finally {
      clearTimeout(timer);
    }
  }

  /**
   * fetch with the invite header and one failover: on a gateway status or a network error a
   * forced probe runs, and when it moved to another base the same request goes there once.
   */
  async request(address: string, init?: RequestInit): Promise<Response> {
    const baseUsed = this.base;
    const options = this.sendOptions(init);
    let first: Response;
    try {
      first = await this.fetchImpl(address, options);
    } catch (error) {
      // The caller's own cancellation is not a sign that the server is gone.
      if (isCallerAbort(error, init)) throw error;
      const outcome = await this.failOver(address, init, baseUsed);
      if (outcome.kind === 'moved') return outcome.response;
      throw error;
    }
    if (!GATEWAY_STATUSES.has(first.status)) return first;
    const outcome = await this.failOver(address, init, baseUsed);
    if (outcome.kind !== 'moved') return first;
    discardBody(first);
    return outcome.response;
  }

  /**
   * The failover step after a first attempt at `address` failed (a network error or a gateway
   * status) while `baseUsed` was current: a forced probe and, when it moved to another base,
   * the same request there once, whose failure reaches the caller unchanged. Also used for
   * reads whose first attempt was made by the read worker.
   */
  async failOver(address: string, init: RequestInit | undefined, baseUsed: string): Promise<FailoverOutcome> {
    const answered = await this.probe(true);
    const rewritten = this.rewrite(address, baseUsed);
    // Sending to the very same address again would retry the failing server, not fail over.
    if (answered && this.base !== baseUsed && rewritten !== address) {
      return { kind: 'moved', response: await this.fetchImpl(rewritten, this.sendOptions(init)) };
    }
    return answered && this.base === baseUsed ? { kind: 'stayed' } : { kind: 'none' };
  }

  /** The address with the `invite` query parameter added (when there is a token). */
  withInvite(address: string): string {
    return addInviteQuery(address, this.inviteToken);
  }

  /** The current base with "https:" turned into "wss:" and "http:" into "ws:". */
  socketBase(): string {
    if (this.base.startsWith('https:')) return 'wss:' + this.base.slice('https:'.length);
    if (this.base.startsWith('http:')) return 'ws:' + this.base.slice('http:'.length);
    return this.base;
  }

  /** The caller's options with the headers every request to the server carries. */
  private sendOptions(init: RequestInit | undefined): RequestInit {
    return { ...init, headers: withSessionHeader(withInviteHeader(init?.headers, this.inviteToken), this.session()) };
  }

  private rewrite(address: string, baseUsed: string): string {
    if (baseUsed === '' || !address.startsWith(baseUsed)) return address;
    return this.base + address.slice(baseUsed.length);
  }
}
