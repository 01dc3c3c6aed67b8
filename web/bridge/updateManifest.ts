// How a plain browser reads the update channel by itself: the manifest fetch, the version
// comparison, and the package address.

export const MANIFEST_PATH = '/brisel-manifest.json';
export const PLATFORM_KEY = 'windows-x86_64';

export interface FoundManifest {
  /** The parsed manifest body (any JSON the channel served). */
  readonly manifest: unknown;
  /** The base it came from, trailing "/" removed. */
  readonly base: string;
}

export type ManifestFetch = (input: string, init?: RequestInit) => Promise<Response>;

/** The bases in order, trailing "/" removed and empty entries dropped. */
export function updateBases(bases: readonly (string | null | undefined)[]): string[] {
  return bases.map((b) => (b ?? '').replace(/\/+$/, '')).filter((b) => b !== '');
}

/** The first base whose manifest answers with a success status and a JSON body, or null. */
export async function fetchUpdateManifest(
  bases: readonly string[],
  fetchImpl: ManifestFetch = (input, init) => globalThis.fetch(input, init),
): Promise<FoundManifest | null> {
  for (const base of updateBases(bases)) {
    try {
      const response = await fetchImpl(base + MANIFEST_PATH, { method: 'GET', cache: 'no-store' });
      if (!response.ok) continue;
      return { manifest: JSON.parse(await response.text()) as unknown, base };
    } catch {
      // an unreachable channel or a body that is not JSON: try the next one
    }
  }
  return null;
}

function versionPieces(version: string): number[] {
  return version
    .replace(/^[vV]/, '')
    .split(/[.+-]/)
    .map((piece) => {
      const digits = /^\d+/.exec(piece);
      return digits ? Number(digits[0]) : 0;
    });
}

/** Negative, zero or positive as a is older, equal or newer than b. */
export function compareVersions(a: string, b: string): number {
  const left = versionPieces(a);
  const right = versionPieces(b);
  const length = Math.max(left.length, right.length, 3);
  for (let i = 0; i < length; i++) {
    const difference = (left[i] ?? 0) - (right[i] ?? 0);
    if (difference !== 0) return Math.sign(difference);
  }
  return 0;
}

function field(value: unknown, key: string): unknown {
  return typeof value === 'object' && value !== null ? (value as Record<string, unknown>)[key] : undefined;
}

export function manifestVersion(manifest: unknown): string | null {
  const version = field(manifest, 'version');
  return typeof version === 'string' ? version : null;
}

/** The Windows package's address, absolute or resolved against the base; null without one. */
export function windowsPackageAddress(found: FoundManifest): string | null {
  const url = field(field(field(found.manifest, 'packages'), PLATFORM_KEY), 'url');
  if (typeof url !== 'string' || url.trim() === '') return null;
  const trimmed = url.trim();
  if (/^https?:\/\//i.test(trimmed)) return trimmed;
  return `${found.base}/${trimmed.replace(/^\/+/, '')}`;
}
