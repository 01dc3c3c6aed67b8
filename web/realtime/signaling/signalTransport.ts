// The signaling channel's two requests. Posts are fire-and-forget: the sender never learns that a
// message was lost (the call and share timeouts end attempts that get no answer). A failed read
// is an empty answer, so the poller goes on at its pace.
// Posts to one mailbox leave one after another: sent side by side they may take two connections
// and reach the server in either order, and the mailbox's order is the order the friend acts in
// (a control end before the screen end, an offer before its candidates).
import { currentServerBase, serverRequest } from '../../server/serverClient';
import { OrderedPosts, POST_ORDER_WAIT_MS } from '../../server/orderedPosts';
import type { SignalMessage } from '../types';
import { emptyAnswer, parseMailboxAnswer, type MailboxAnswer } from './storedSignals';

export interface SignalTransport {
  /** Posts into the recipient's mailbox; never awaited, failures swallowed. */
  send(room: string, recipient: string, from: string, payload: SignalMessage): void;
  /** Never rejects: a failure is the answer with `lastId` = `after` and no messages. */
  read(room: string, me: string, after: number): Promise<MailboxAnswer>;
}

type Request = (address: string, init?: RequestInit) => Promise<Response>;

function mailboxPath(room: string, user: string): string {
  return `/signal/${encodeURIComponent(room)}/${encodeURIComponent(user)}`;
}

/** The transport over the page's request wrapper (invite, session header, failover). */
export function serverSignalTransport(
  request: Request = serverRequest,
  base: () => string = currentServerBase,
  orderWaitMs: number = POST_ORDER_WAIT_MS,
): SignalTransport {
  const posts = new OrderedPosts(orderWaitMs);
  return {
    send(room, recipient, from, payload) {
      const path = mailboxPath(room, recipient);
      const body = JSON.stringify({ from, payload });
      void posts
        .run(path, () => request(base() + path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body }))
        .then(
          (response) => void response.body?.cancel().catch(() => undefined),
          () => undefined,
        );
    },
    async read(room, me, after) {
      try {
        const response = await request(`${base()}${mailboxPath(room, me)}?after=${after}`, { cache: 'no-store' });
        if (!response.ok) {
          void response.body?.cancel().catch(() => undefined);
          return emptyAnswer(after);
        }
        return parseMailboxAnswer(await response.json(), after);
      } catch {
        return emptyAnswer(after);
      }
    },
  };
}
