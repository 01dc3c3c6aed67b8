// One folder of built bundles for the whole run (see bundleCache.ts), removed at its end.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { BUNDLE_CACHE_VARIABLE } from './bundleCache';

export default function globalSetup(): () => void {
  const folder = mkdtempSync(path.join(tmpdir(), 'brisel-e2e-bundles-'));
  process.env[BUNDLE_CACHE_VARIABLE] = folder;
  return () => rmSync(folder, { recursive: true, force: true });
}
