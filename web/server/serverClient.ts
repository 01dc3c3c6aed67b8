// The page's one connection to the Brisel server, configured from the build settings. Every
// request of the web content to the server goes through `serverRequest`.
import type { BuildSettings } from '../buildSettings';
import { pageStore } from '../messaging/storage/localStore';
import { adoptAddressInvite, browserPageAddress } from './addressInvite';
import { candidateBases, inviteToken } from './candidates';
import { ServerConnection } from './connection';

/** The desktop bundle's token is built in; the browser bundle's comes with the page address. */
function pageInviteToken(settings: BuildSettings): string {
  if (settings.target !== 'browser') return inviteToken(settings);
  const page = browserPageAddress();
  return page ? adoptAddressInvite(page, pageStore) : '';
}

export const serverConnection = new ServerConnection({
  candidates: candidateBases(__BRISEL_BUILD_SETTINGS__),
  inviteToken: pageInviteToken(__BRISEL_BUILD_SETTINGS__),
});

export function currentServerBase(): string {
  return serverConnection.currentBase();
}

export function probeServer(force = false): Promise<boolean> {
  return serverConnection.probe(force);
}

export function serverRequest(address: string, init?: RequestInit): Promise<Response> {
  return serverConnection.request(address, init);
}

export function withInvite(address: string): string {
  return serverConnection.withInvite(address);
}

export function socketBase(): string {
  return serverConnection.socketBase();
}
