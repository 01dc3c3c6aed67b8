// The page's one connection to the Brisel server, configured from the build settings. Every
// request of the web content to the server goes through `serverRequest`.
import type { BuildSettings } from '../buildSettings';
import { pageStore } from '../messaging/storage/localStore';
import { adoptAddressInvite, browserPageAddress } from './addressInvite';
import { candidateBases, inviteToken } from './candidates';
import { ServerConnection } from './connection';
import { addSessionQuery, ServerSession } from './session';

/** The signed-in user's session; MessagingRoot sets and clears it. */
export const serverSession = new ServerSession();

/** The desktop bundle's token is built in; the browser bundle's comes with the page address. */
function pageInviteToken(settings: BuildSettings): string {
  if (settings.target !== 'browser') return inviteToken(settings);
  const page = browserPageAddress();
  return page ? adoptAddressInvite(page, pageStore) : '';
}

export const serverConnection = new ServerConnection({
  candidates: candidateBases(__BRISEL_BUILD_SETTINGS__),
  inviteToken: pageInviteToken(__BRISEL_BUILD_SETTINGS__),
  session: () => serverSession.current(),
});

export function currentServerBase(): string {
  return serverConnection.currentBase();
}

export function probeServer(force = false): Promise<boolean> {
  return serverConnection.probe(force);
}

export async function serverRequest(address: string, init?: RequestInit): Promise<Response> {
  const sent = serverSession.current();
  const response = await serverConnection.request(address, init);
  // The server no longer knows this session: back to the sign-in screen.
  if (response.status === 401) serverSession.refused(sent);
  return response;
}

export function withInvite(address: string): string {
  return serverConnection.withInvite(address);
}

/** A server address opened outside fetch (tab, opener, download, WebSocket): invite and session. */
export function withServerAccess(address: string): string {
  return addSessionQuery(withInvite(address), serverSession.current());
}

export function socketBase(): string {
  return serverConnection.socketBase();
}
