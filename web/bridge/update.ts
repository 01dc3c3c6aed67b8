import { serverConnection } from '../server/serverClient';
import type { UpdateCheck } from './commandTypes';
import { invokeCommand, isDesktopShell } from './nativeBridge';
import {
  compareVersions,
  fetchUpdateManifest,
  manifestVersion,
  windowsPackageAddress,
  type ManifestFetch,
} from './updateManifest';

/** The update bases a plain browser reads: the optional extra base, then the default host. */
export function browserUpdateBases(): string[] {
  const settings = __BRISEL_BUILD_SETTINGS__;
  return [settings.updateBase ?? '', settings.updateHost];
}

export interface BrowserUpdateDeps {
  readonly bases: readonly string[];
  readonly fetch?: ManifestFetch;
  /** Where the page goes to download; defaults to location.assign. */
  readonly navigate?: (address: string) => void;
  /** The Brisel server connection, whose invite goes along when the channel is that server. */
  readonly server?: { currentBase(): string; withInvite(address: string): string };
}

function defaultDeps(): BrowserUpdateDeps {
  return { bases: browserUpdateBases() };
}

export async function checkUpdateInBrowser(current: string, deps: BrowserUpdateDeps = defaultDeps()): Promise<UpdateCheck> {
  const found = await fetchUpdateManifest(deps.bases, deps.fetch);
  const latest = found ? manifestVersion(found.manifest) : null;
  return {
    available: latest !== null && current !== '' && compareVersions(latest, current) > 0,
    current,
    latest: latest ?? current,
  };
}

export async function installUpdateInBrowser(current: string, deps: BrowserUpdateDeps = defaultDeps()): Promise<string> {
  const found = await fetchUpdateManifest(deps.bases, deps.fetch);
  if (!found) throw new Error('Update manifest unreachable.');
  const version = manifestVersion(found.manifest) ?? '';
  if (current !== '' && compareVersions(version, current) <= 0) return 'Up to date';
  const address = windowsPackageAddress(found);
  if (address === null) throw new Error('Update manifest has no Windows package.');
  const server = deps.server ?? serverConnection;
  const target = found.base === server.currentBase() ? server.withInvite(address) : address;
  (deps.navigate ?? ((a: string) => window.location.assign(a)))(target);
  return `Downloading Brisel ${version} installer`;
}

/** Asks the update channel whether a newer version exists. `current` is the shown version. */
export async function checkBriselUpdate(current: string): Promise<UpdateCheck> {
  if (!isDesktopShell()) return checkUpdateInBrowser(current);
  return invokeCommand<UpdateCheck>('check_brisel_update');
}

/** Downloads and installs the newest version (the app then restarts). */
export async function installBriselUpdate(current: string): Promise<string> {
  if (!isDesktopShell()) return installUpdateInBrowser(current);
  return invokeCommand<string>('install_brisel_update');
}
