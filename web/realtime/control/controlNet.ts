// The control lanes' server requests: the fast lane's WebSocket and the fallback lane's POST
// and GET. Room and target come from friends' messages, so both are percent-encoded into the
// path and can never reach another route.
import { percentEncode } from '../../server/percentEncode';
import { currentServerBase, serverRequest, socketBase, withServerAccess } from '../../server/serverClient';
import type { ControlEvent, RelayedEvent } from './controlEvents';

/** The part of a WebSocket the lanes use. */
export interface ControlSocket {
  readonly readyState: number;
  onopen: ((event: unknown) => void) | null;
  onclose: ((event: unknown) => void) | null;
  onerror: ((event: unknown) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  send(data: string): void;
  close(): void;
}

export interface ControlRead {
  readonly lastId: number;
  readonly events: unknown;
}

export interface ControlNet {
  /** The fast lane of a mailbox, opened with the own name. */
  openSocket(room: string, target: string, me: string): ControlSocket;
  /** True when the server took the events (any 2xx). Never throws. */
  post(room: string, target: string, me: string, events: readonly ControlEvent[]): Promise<boolean>;
  /** The mailbox's events after `after`; null when the request failed. Never throws. */
  read(room: string, target: string, after: number): Promise<ControlRead | null>;
  /** The native injection of one batch; rejects with the command's error text. */
  inject(events: readonly RelayedEvent[]): Promise<unknown>;
}

export function controlPath(room: string, target: string): string {
  return `/control/${percentEncode(room)}/${percentEncode(target)}`;
}

export function controlSocketPath(room: string, target: string, me: string): string {
  return `/controlws/${percentEncode(room)}/${percentEncode(target)}?name=${percentEncode(me.trim().toLowerCase())}`;
}

export interface ServerControlNetOptions {
  readonly request?: (address: string, init?: RequestInit) => Promise<Response>;
  readonly base?: () => string;
  readonly socketBase?: () => string;
  /** Adds the invite (and session) to the socket address: a WebSocket opening carries no custom header. */
  readonly socketAccess?: (address: string) => string;
  readonly openWebSocket?: (address: string) => ControlSocket;
  readonly inject: (events: readonly RelayedEvent[]) => Promise<unknown>;
}

/** The lanes through the page's server connection and the desktop bridge. */
export function serverControlNet(options: ServerControlNetOptions): ControlNet {
  const request = options.request ?? serverRequest;
  const base = options.base ?? currentServerBase;
  const sockets = options.socketBase ?? socketBase;
  const access = options.socketAccess ?? withServerAccess;
  const open = options.openWebSocket ?? ((address: string) => new WebSocket(address) as unknown as ControlSocket);
  return {
    openSocket: (room, target, me) => open(access(sockets() + controlSocketPath(room, target, me))),
    async post(room, target, me, events) {
      try {
        const response = await request(base() + controlPath(room, target), {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ from: me, events }),
        });
        void response.body?.cancel().catch(() => undefined);
        return response.ok;
      } catch {
        return false;
      }
    },
    async read(room, target, after) {
      try {
        const response = await request(`${base()}${controlPath(room, target)}?after=${after}`);
        const body = (await response.json()) as { last_id?: unknown; events?: unknown } | null;
        if (typeof body !== 'object' || body === null) return null;
        const lastId = typeof body.last_id === 'number' && Number.isFinite(body.last_id) ? body.last_id : 0;
        return { lastId, events: body.events };
      } catch {
        return null;
      }
    },
    inject: options.inject,
  };
}

export const SOCKET_OPEN = 1;

/** min(1800, 250 + 250 × closes) ms before the next opening. */
export function reconnectDelay(closes: number): number {
  return Math.min(1800, 250 + 250 * closes);
}
