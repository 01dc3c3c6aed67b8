import type { BuildSettings } from '../buildSettings';

function stripTrailingSlashes(text: string): string {
  return text.replace(/\/+$/, '');
}

/**
 * The web content's server bases in the order they are tried: BRISEL_SERVER, MIVO_SERVER (each
 * only when set, trailing "/" removed and nothing else trimmed), the private-network server,
 * the public tunnel.
 */
export function candidateBases(settings: BuildSettings): string[] {
  const list: string[] = [];
  for (const configured of [settings.briselServer, settings.mivoServer]) {
    if (configured === null) continue;
    const base = stripTrailingSlashes(configured);
    // "/" alone would leave a base that cannot address anything.
    if (base !== '') list.push(base);
  }
  list.push(stripTrailingSlashes(settings.privateServer), stripTrailingSlashes(settings.publicTunnel));
  return list;
}

/** BRISEL_INVITE_TOKEN, else MIVO_INVITE_TOKEN, else the deployment default; trimmed. */
export function inviteToken(settings: BuildSettings): string {
  return (settings.briselInviteToken ?? settings.mivoInviteToken ?? settings.defaultInviteToken).trim();
}
