// The page's one connection to the Brisel server, configured from the build settings. Every
// request of the web content to the server goes through `serverRequest`.
import { candidateBases, inviteToken } from './candidates';
import { ServerConnection } from './connection';

export const serverConnection = new ServerConnection({
  candidates: candidateBases(__BRISEL_BUILD_SETTINGS__),
  inviteToken: inviteToken(__BRISEL_BUILD_SETTINGS__),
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
