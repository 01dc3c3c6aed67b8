import { GATEWAY_STATUSES } from '../../server/connection';
import { withInviteHeader } from '../../server/invite';
import { serverConnection, serverRequest, serverSession } from '../../server/serverClient';
import { SESSION_HEADER, withSessionHeader } from '../../server/session';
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
    {
      request: serverRequest,
      currentBase: () => serverConnection.currentBase(),
      failOver: (address, init, baseUsed) => serverConnection.failOver(address, init, baseUsed),
    },
    (options) =>
      Object.fromEntries(
        withSessionHeader(withInviteHeader(options?.headers, serverConnection.inviteToken), serverSession.current()).entries(),
      ),
    (status) => GATEWAY_STATUSES.has(status),
    // A refused session sends the client back to sign-in, as the page's wrapper does.
    (status, headers) => {
      if (status === 401) serverSession.refused(headers[SESSION_HEADER.toLowerCase()] ?? '');
    },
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
