import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ServerConnection, type FetchLike } from './connection';
import { addInviteQuery } from './invite';
import { percentEncode } from './percentEncode';

const A = 'http://a.test:8766';
const B = 'https://b.test';

interface Sent {
  readonly url: string;
  readonly init: RequestInit | undefined;
}

/** A fetch whose answer per address comes from a table: a status, or 'down' for a network error. */
function fakeFetch(table: Record<string, number | 'down'>) {
  const sent: Sent[] = [];
  const fetch: FetchLike = async (url, init) => {
    sent.push({ url, init });
    const rule = table[url] ?? 'down';
    if (rule === 'down') throw new TypeError('fetch failed');
    return new Response(rule === 204 ? null : `${url} ${rule}`, { status: rule });
  };
  return { fetch, sent, urls: () => sent.map((s) => s.url) };
}

function connection(fetch: FetchLike, opts: { token?: string; now?: () => number; candidates?: string[] } = {}) {
  const lines: string[] = [];
  const conn = new ServerConnection({
    candidates: opts.candidates ?? [A, B],
    inviteToken: opts.token ?? 'tok',
    fetch,
    now: opts.now ?? (() => 0),
    log: (l) => lines.push(l),
  });
  return { conn, lines };
}

describe('probe', () => {
  it('starts at the first candidate and moves to the first healthy one, logging the switch', async () => {
    const f = fakeFetch({ [`${B}/health`]: 200 });
    const { conn, lines } = connection(f.fetch);
    expect(conn.currentBase()).toBe(A);
    await expect(conn.probe()).resolves.toBe(true);
    expect(conn.currentBase()).toBe(B);
    expect(lines).toEqual([`[server] switching Brisel server base to ${B}`]);
    expect(f.urls()).toEqual([`${A}/health`, `${B}/health`]);
    expect(new Headers(f.sent[0]?.init?.headers).get('X-Brisel-Invite')).toBe('tok');
  });

  it.each([
    [200, true],
    [204, true],
    [299, true],
    [301, false],
    [404, false],
    [500, false],
    [503, false],
  ])('counts a /health status %i as healthy: %s', async (status, healthy) => {
    const f = fakeFetch({ [`${A}/health`]: status });
    const { conn } = connection(f.fetch, { candidates: [A] });
    await expect(conn.probe()).resolves.toBe(healthy);
  });

  it('keeps the base and logs nothing when the current one is still the first healthy one', async () => {
    const f = fakeFetch({ [`${A}/health`]: 200, [`${B}/health`]: 200 });
    const { conn, lines } = connection(f.fetch);
    await expect(conn.probe()).resolves.toBe(true);
    expect(conn.currentBase()).toBe(A);
    expect(lines).toEqual([]);
    expect(f.urls()).toEqual([`${A}/health`]);
  });

  it('answers false and keeps the base when nobody answers', async () => {
    const f = fakeFetch({});
    const { conn } = connection(f.fetch);
    await expect(conn.probe(true)).resolves.toBe(false);
    expect(conn.currentBase()).toBe(A);
  });

  it('throttles unforced probes to one per 30 s from the last start; forced ones always run', async () => {
    let now = 1000;
    const f = fakeFetch({ [`${A}/health`]: 200 });
    const { conn } = connection(f.fetch, { now: () => now });
    await expect(conn.probe()).resolves.toBe(true);
    now += 29_999;
    await expect(conn.probe()).resolves.toBe(false);
    expect(f.sent).toHaveLength(1);
    await expect(conn.probe(true)).resolves.toBe(true);
    expect(f.sent).toHaveLength(2);
    // The forced probe was a start too: the throttle counts from it.
    now += 29_999;
    await expect(conn.probe()).resolves.toBe(false);
    now += 1;
    await expect(conn.probe()).resolves.toBe(true);
    expect(f.sent).toHaveLength(3);
  });

  describe('with a candidate that never answers', () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it('gives up on it after 1500 ms and tries the next', async () => {
      const hanging: FetchLike = (url, init) =>
        url.startsWith(A)
          ? new Promise((_resolve, reject) => init?.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError'))))
          : Promise.resolve(new Response(null, { status: 204 }));
      const { conn } = connection(hanging);
      let settled = false;
      const result = conn.probe().then((v) => ((settled = true), v));
      await vi.advanceTimersByTimeAsync(1499);
      expect(settled).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      await expect(result).resolves.toBe(true);
      expect(conn.currentBase()).toBe(B);
    });
  });
});

describe('request wrapper', () => {
  it('adds the invite header to the caller headers and passes method and body through', async () => {
    const f = fakeFetch({ [`${A}/chat/dm-ada-bob`]: 200 });
    const { conn } = connection(f.fetch);
    const res = await conn.request(`${A}/chat/dm-ada-bob`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: '{"name":"ada","text":"hi"}',
    });
    expect(res.status).toBe(200);
    const init = f.sent[0]!.init!;
    expect(init.method).toBe('POST');
    expect(init.body).toBe('{"name":"ada","text":"hi"}');
    const headers = new Headers(init.headers);
    expect(headers.get('Content-Type')).toBe('application/json');
    expect(headers.get('X-Brisel-Invite')).toBe('tok');
  });

  it('sends no invite header with an empty token', async () => {
    const f = fakeFetch({ [`${A}/health`]: 200, [`${A}/x`]: 200 });
    const { conn } = connection(f.fetch, { token: '' });
    await conn.probe();
    await conn.request(`${A}/x`);
    for (const s of f.sent) expect(new Headers(s.init?.headers).has('X-Brisel-Invite')).toBe(false);
  });

  it.each([502, 503, 504, 521, 522, 523, 524])('fails over on a gateway status %i', async (status) => {
    const f = fakeFetch({ [`${A}/files/dm-ada-bob`]: status, [`${B}/health`]: 200, [`${B}/files/dm-ada-bob`]: 200 });
    const { conn } = connection(f.fetch);
    const res = await conn.request(`${A}/files/dm-ada-bob`);
    expect(res.status).toBe(200);
    expect(await res.text()).toBe(`${B}/files/dm-ada-bob 200`);
    expect(f.urls()).toEqual([`${A}/files/dm-ada-bob`, `${A}/health`, `${B}/health`, `${B}/files/dm-ada-bob`]);
  });

  it.each([400, 404, 500, 501, 505, 520, 525])('answers status %i unchanged without probing', async (status) => {
    const f = fakeFetch({ [`${A}/x`]: status, [`${B}/health`]: 200 });
    const { conn } = connection(f.fetch);
    expect((await conn.request(`${A}/x`)).status).toBe(status);
    expect(f.urls()).toEqual([`${A}/x`]);
  });

  it('answers the first gateway response when the probe stays on the same base', async () => {
    const f = fakeFetch({ [`${A}/x`]: 503, [`${A}/health`]: 200 });
    const { conn } = connection(f.fetch);
    expect((await conn.request(`${A}/x`)).status).toBe(503);
    expect(f.urls()).toEqual([`${A}/x`, `${A}/health`]);
  });

  it('answers the first gateway response when no candidate is healthy', async () => {
    const f = fakeFetch({ [`${A}/x`]: 502 });
    const { conn } = connection(f.fetch);
    expect((await conn.request(`${A}/x`)).status).toBe(502);
    expect(conn.currentBase()).toBe(A);
  });

  it('fails over on a network error and answers the second attempt', async () => {
    const f = fakeFetch({ [`${B}/health`]: 200, [`${B}/x?after=3`]: 200 });
    const { conn } = connection(f.fetch);
    expect((await conn.request(`${A}/x?after=3`)).status).toBe(200);
    expect(f.urls()).toEqual([`${A}/x?after=3`, `${A}/health`, `${B}/health`, `${B}/x?after=3`]);
  });

  it('reports the first network error when failover finds nothing new', async () => {
    const f = fakeFetch({});
    const { conn } = connection(f.fetch);
    await expect(conn.request(`${A}/x`)).rejects.toThrow('fetch failed');
    expect(f.urls()).toEqual([`${A}/x`, `${A}/health`, `${B}/health`]);
  });

  it('reports the failure of the second attempt unchanged and tries no third time', async () => {
    let calls = 0;
    const fetch: FetchLike = async (url) => {
      calls++;
      if (url === `${B}/health`) return new Response(null, { status: 200 });
      throw new TypeError(`down: ${url}`);
    };
    const { conn } = connection(fetch);
    await expect(conn.request(`${A}/x`)).rejects.toThrow(`down: ${B}/x`);
    expect(calls).toBe(4);
  });

  it('does not probe when the caller cancelled the request', async () => {
    const f = fakeFetch({ [`${B}/health`]: 200 });
    const controller = new AbortController();
    controller.abort();
    const aborting: FetchLike = async (url, init) => {
      if (init?.signal?.aborted) throw new DOMException('aborted', 'AbortError');
      return f.fetch(url, init);
    };
    const { conn } = connection(aborting);
    await expect(conn.request(`${A}/x`, { signal: controller.signal })).rejects.toThrow('aborted');
    expect(f.sent).toEqual([]);
  });

  it('does not resend an address outside the base it used', async () => {
    const f = fakeFetch({ ['http://elsewhere.test/x']: 503, [`${B}/health`]: 200 });
    const { conn } = connection(f.fetch);
    expect((await conn.request('http://elsewhere.test/x')).status).toBe(503);
    expect(f.urls()).toEqual(['http://elsewhere.test/x', `${A}/health`, `${B}/health`]);
  });
});

describe('invite query and socket base', () => {
  it.each([
    ['http://h/files/r/a.txt', 'tok', 'http://h/files/r/a.txt?invite=tok'],
    ['http://h/files/r/a.txt?dl=1', 'tok', 'http://h/files/r/a.txt?dl=1&invite=tok'],
    ['http://h/x?invite=old', 'tok', 'http://h/x?invite=old'],
    ['http://h/x?dl=1&invite=old', 'tok', 'http://h/x?dl=1&invite=old'],
    ['http://h/x', '', 'http://h/x'],
    ['http://h/x', 'a b/c+d~e.f_g-h', 'http://h/x?invite=a%20b%2Fc%2Bd~e.f_g-h'],
  ])('%s with token %j gives %s', (address, token, expected) => {
    expect(addInviteQuery(address, token)).toBe(expected);
  });

  it('percent-encodes every byte but the unreserved characters, in upper case', () => {
    expect(percentEncode("AZaz09-._~!'()* é/")).toBe('AZaz09-._~%21%27%28%29%2A%20%C3%A9%2F');
  });

  it.each([
    ['https://b.test', 'wss://b.test'],
    ['http://a.test:8766', 'ws://a.test:8766'],
    ['http://a.test/https:', 'ws://a.test/https:'],
  ])('socket base of %s is %s', (base, socket) => {
    const { conn } = connection(fakeFetch({}).fetch, { candidates: [base] });
    expect(conn.socketBase()).toBe(socket);
  });
});
