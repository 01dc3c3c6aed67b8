// Deployment settings of the web content, read from the environment when the bundle is built
// and handed to the page through Vite's `define`. Nothing here is a secret: the defaults name
// the local brisel-server of `make run` and hosts that cannot exist (".invalid").

/**
 * Which bundle this is: the desktop bundle is embedded in the native executable and carries the
 * build-time invite token; the browser bundle is served by `brisel-server --web` to anyone who
 * reaches it, so it carries no token and takes the invite from the address it is opened with.
 */
export type BundleTarget = 'desktop' | 'browser';

export interface BuildSettings {
  readonly target: BundleTarget;
  /** BRISEL_SERVER: first server candidate, when set. */
  readonly briselServer: string | null;
  /** MIVO_SERVER: legacy name of the same setting, second candidate. */
  readonly mivoServer: string | null;
  /** BRISEL_PRIVATE_SERVER: the private-network server (plain HTTP, port 8766). */
  readonly privateServer: string;
  /** BRISEL_PUBLIC_TUNNEL: the public tunnel (HTTPS). */
  readonly publicTunnel: string;
  readonly briselInviteToken: string | null;
  readonly mivoInviteToken: string | null;
  /** BRISEL_DEFAULT_INVITE_TOKEN: the deployment's token when neither name above is set. */
  readonly defaultInviteToken: string;
  /** BRISEL_UPDATE_BASE: optional extra update base, tried before the default update host. */
  readonly updateBase: string | null;
  /** BRISEL_UPDATE_HOST: the default update host. */
  readonly updateHost: string;
  /**
   * BRISEL_STUN_SERVERS: the STUN servers of every peer connection, comma separated ("stun:"
   * addresses). Unset: the two public defaults; set but empty: none (tests and loopback).
   */
  readonly stunServers: readonly string[];
}

export const DEFAULT_PRIVATE_SERVER = 'http://127.0.0.1:8766';
export const DEFAULT_PUBLIC_TUNNEL = 'https://brisel-tunnel.invalid';
export const DEFAULT_UPDATE_HOST = 'https://brisel-updates.invalid';
export const DEFAULT_STUN_SERVERS: readonly string[] = ['stun:stun.l.google.com:19302', 'stun:stun1.l.google.com:19302'];

function stunList(value: string | undefined): readonly string[] {
  if (value === undefined) return DEFAULT_STUN_SERVERS;
  return value
    .split(',')
    .map((entry) => entry.trim())
    .filter((entry) => entry !== '');
}

type Env = Readonly<Record<string, string | undefined>>;

export function readBuildSettings(env: Env, target: BundleTarget = 'desktop'): BuildSettings {
  const carriesToken = target === 'desktop';
  return {
    target,
    briselServer: env.BRISEL_SERVER ?? null,
    mivoServer: env.MIVO_SERVER ?? null,
    privateServer: env.BRISEL_PRIVATE_SERVER || DEFAULT_PRIVATE_SERVER,
    publicTunnel: env.BRISEL_PUBLIC_TUNNEL || DEFAULT_PUBLIC_TUNNEL,
    briselInviteToken: carriesToken ? (env.BRISEL_INVITE_TOKEN ?? null) : null,
    mivoInviteToken: carriesToken ? (env.MIVO_INVITE_TOKEN ?? null) : null,
    defaultInviteToken: carriesToken ? (env.BRISEL_DEFAULT_INVITE_TOKEN ?? '') : '',
    updateBase: env.BRISEL_UPDATE_BASE ?? null,
    updateHost: env.BRISEL_UPDATE_HOST || DEFAULT_UPDATE_HOST,
    stunServers: stunList(env.BRISEL_STUN_SERVERS),
  };
}
