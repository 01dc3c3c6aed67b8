// The signaling channel's two requests. Posts are fire-and-forget: the sender never learns that a
// message was lost (the call and share timeouts end attempts that get no answer). A failed read
// is an empty answer, so the poller goes on at its pace.
import { currentServerBase, serverRequest } from '../../server/serverClient';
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
export function serverSignalTransport(request: Request = serverRequest, base: () => string = currentServerBase): SignalTransport {
  return {
    send(room, recipient, from, payload) {
      let sent: Promise<Response>;
      try {
        sent = request(base() + mailboxPath(room, recipient), {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ from, payload }),
        });
      } catch {
        return;
      }
      sent.then(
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
