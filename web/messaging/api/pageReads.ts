import { GATEWAY_STATUSES } from '../../server/connection';
import { withInviteHeader } from '../../server/invite';
import { serverConnection, serverRequest, serverSession } from '../../server/serverClient';
import { withSessionHeader } from '../../server/session';
import { ReadChannel, type WorkerLike } from './readChannel';

function startWorker(): WorkerLike | null {
  if (typeof Worker === 'undefined') return null;
  try {
    return new Worker(new URL('./readWorker.ts', import.meta.url), { type: 'module' }) as unknown as WorkerLike;
  } catch {
    return null;
  }
}

let channel: ReadChannel | null = null;

function pageChannel(): ReadChannel {
  channel ??= new ReadChannel(
    startWorker(),
    serverRequest,
    (options) =>
      Object.fromEntries(
        withSessionHeader(withInviteHeader(options?.headers, serverConnection.inviteToken), serverSession.current()).entries(),
      ),
    // A refused session is settled by the page's wrapper, which sends the client back to sign-in.
    (status) => GATEWAY_STATUSES.has(status) || status === 401,
  );
  return channel;
}

/** The page's request wrapper, with plain reads fetched by a worker (started on first use). */
export function pageRequest(address: string, init?: RequestInit): Promise<Response> {
  return pageChannel().request(address, init);
}

/** A plain read's body text, fetched by the worker when it can. */
export function pageReadText(address: string): Promise<string> {
  return pageChannel().text(address);
}
