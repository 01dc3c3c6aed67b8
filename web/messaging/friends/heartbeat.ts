import type { SystemIdentity } from '../../bridge/commandTypes';
import type { OkAnswer } from '../api/types';
import { storedAvatar } from '../identity/avatars';
import { ChainedLoop } from '../loops/chainedLoop';
import type { KeyValueStore } from '../storage/localStore';

export const HEARTBEAT_MS = 15_000;

export interface HeartbeatBody {
  name: string;
  avatar?: string;
  tailscale_ip?: string;
  os_user?: string;
}

export interface HeartbeatDeps {
  readonly me: string;
  readonly store: KeyValueStore;
  send(body: HeartbeatBody): Promise<OkAnswer>;
  /** The computer's identity (asked once per run by the bridge wrapper), or null. */
  systemIdentity(): Promise<SystemIdentity | null>;
  readonly intervalMs?: number;
}

export async function heartbeatBody(deps: HeartbeatDeps): Promise<HeartbeatBody> {
  const body: HeartbeatBody = { name: deps.me };
  const avatar = storedAvatar(deps.store, deps.me);
  if (avatar) body.avatar = avatar;
  const system = await deps.systemIdentity().catch(() => null);
  if (system?.tailscale_ip) body.tailscale_ip = system.tailscale_ip;
  if (system?.os_user) body.os_user = system.os_user;
  return body;
}

/** Tells the server I am online: at once and every 15 s while the main screen is open. */
export function heartbeatLoop(deps: HeartbeatDeps): ChainedLoop {
  return new ChainedLoop(async () => {
    await deps.send(await heartbeatBody(deps));
  }, deps.intervalMs ?? HEARTBEAT_MS);
}
