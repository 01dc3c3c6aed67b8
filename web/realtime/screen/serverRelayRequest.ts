import { currentServerBase, serverRequest } from '../../server/serverClient';
import type { RelayRequest } from './frameRelayRequests';

/** The relay's requests through the page's request wrapper (invite, session, failover). */
export function serverRelayRequest(
  request: (address: string, init?: RequestInit) => Promise<Response> = serverRequest,
  base: () => string = currentServerBase,
): RelayRequest {
  return (path, init) => request(base() + path, init);
}
