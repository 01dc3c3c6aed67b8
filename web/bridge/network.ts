import type { NetworkReport, SystemIdentity } from './commandTypes';
import { invokeCommand, isDesktopShell } from './nativeBridge';

/** Measures the network; in a plain browser the call is made anyway and fails. */
export function networkProbe(): Promise<NetworkReport> {
  return invokeCommand<NetworkReport>('network_probe');
}

let identityMemory: Promise<SystemIdentity | null> | null = null;

function asIdentity(answer: unknown): SystemIdentity | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const record = answer as Record<string, unknown>;
  return {
    os_user: typeof record.os_user === 'string' ? record.os_user : '',
    tailscale_ip: typeof record.tailscale_ip === 'string' ? record.tailscale_ip : '',
  };
}

/**
 * This computer's identity, asked of the native layer once per run and then remembered (a
 * failed call is remembered as no identity). `force` asks again. None in a plain browser.
 */
export function systemIdentity(force = false): Promise<SystemIdentity | null> {
  if (!isDesktopShell()) return Promise.resolve(null);
  if (force) identityMemory = null;
  identityMemory ??= invokeCommand<unknown>('system_identity').then(asIdentity, () => null);
  return identityMemory;
}

/** For tests: forget the remembered identity. */
export function forgetSystemIdentityForTests(): void {
  identityMemory = null;
}
