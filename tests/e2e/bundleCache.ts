// The web bundles of the end-to-end tests. A bundle differs between test servers only in its
// origin and invite token, so each kind is built once per run with stand-in values and copied
// for every server with the real ones written in: a Vite build per test file cost several seconds
// of a busy machine, one file after another (builds take turns).
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { cpSync, existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { readBuildSettings, type BundleTarget } from '../../web/buildSettings';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// Stand-ins that cannot occur in the bundle by chance. The token stand-in is used only for a
// non-empty token: an empty one may fold away code that a present one keeps.
const ORIGIN_STAND_IN = 'http://brisel-e2e-origin.invalid:1';
const INVITE_STAND_IN = 'brisel-e2e-invite-stand-in';

/** Set by the run's global setup; without it every bundle is built on its own. */
export const BUNDLE_CACHE_VARIABLE = 'BRISEL_E2E_BUNDLE_CACHE';

function viteBuild(outDir: string, target: BundleTarget, env: NodeJS.ProcessEnv, onlyIfMissing: boolean): void {
  const mode = target === 'browser' ? ['--mode', 'browser'] : [];
  // Vite refuses a second build of this project while one runs: test files building side by side
  // take turns. The check for a cached bundle happens under the same lock.
  const lock = path.join(tmpdir(), 'brisel-e2e-vite-build.lock');
  const build = ['npx', '--no-install', 'vite', 'build', '--config', 'web/vite.config.ts', ...mode, '--outDir', outDir, '--emptyOutDir', '--logLevel', 'warn'];
  const command = onlyIfMissing ? ['sh', '-c', 'test -f "$0/index.html" || exec "$@"', outDir, ...build] : build;
  execFileSync('flock', [lock, ...command], { cwd: repo, env, stdio: 'inherit' });
}

function writeValues(folder: string, origin: string, invite: string): void {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const file = path.join(folder, entry.name);
    if (entry.isDirectory()) {
      writeValues(file, origin, invite);
    } else if (/\.(js|html|css|json)$/.test(entry.name)) {
      const text = readFileSync(file, 'utf8');
      const written = text.replaceAll(ORIGIN_STAND_IN, origin).replaceAll(INVITE_STAND_IN, invite);
      if (written !== text) writeFileSync(file, written);
    }
  }
}

/** Builds (or copies from this run's cache) the bundle for a server at `origin` with `invite`. */
export function buildBundle(outDir: string, target: BundleTarget, env: NodeJS.ProcessEnv, origin: string, invite: string): void {
  const cache = process.env[BUNDLE_CACHE_VARIABLE];
  if (!cache || !existsSync(cache)) {
    viteBuild(outDir, target, { ...env, BRISEL_SERVER: origin, BRISEL_INVITE_TOKEN: invite }, false);
    return;
  }
  const standInEnv = { ...env, BRISEL_SERVER: ORIGIN_STAND_IN, BRISEL_INVITE_TOKEN: invite === '' ? '' : INVITE_STAND_IN };
  // Everything else the environment sets (update base, STUN servers...) keys the cached build.
  const key = createHash('sha256').update(JSON.stringify(readBuildSettings(standInEnv, target))).digest('hex').slice(0, 16);
  const cached = path.join(cache, `${target}-${key}`);
  viteBuild(cached, target, standInEnv, true);
  cpSync(cached, outDir, { recursive: true });
  writeValues(outDir, origin, invite);
}
