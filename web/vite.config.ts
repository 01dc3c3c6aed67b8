import path from 'node:path';
import { fileURLToPath } from 'node:url';
import react from '@vitejs/plugin-react';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import { readBuildSettings } from './buildSettings.ts';

const webRoot = path.dirname(fileURLToPath(import.meta.url));

// `--outDir build/web` on the command line means a folder under the directory the build was
// started from (the repository), not under web/, which is Vite's root here.
function outDirFromWorkingDirectory(): Plugin {
  return {
    name: 'brisel-out-dir-from-cwd',
    config(config) {
      const outDir = config.build?.outDir;
      if (outDir && !path.isAbsolute(outDir)) {
        config.build = { ...config.build, outDir: path.resolve(process.cwd(), outDir) };
      }
    },
  };
}

// Unit tests never reach a public STUN server: unless a test run names its own, it has none.
const buildEnv: NodeJS.ProcessEnv = process.env.VITEST ? { BRISEL_STUN_SERVERS: '', ...process.env } : process.env;

// `vite build --mode browser` makes the bundle that brisel-server serves to plain browsers: the
// same content without the invite token. Every other mode makes the desktop bundle.
export default defineConfig(({ mode }) => ({
  root: webRoot,
  // Relative asset paths: the same bundle runs from the shell's own scheme and from
  // brisel-server at "/".
  base: './',
  // Keep Vite's and Vitest's caches in the repository's ignored node_modules, not under web/.
  cacheDir: path.resolve(webRoot, '../node_modules/.vite'),
  plugins: [react(), outDirFromWorkingDirectory()],
  define: {
    __BRISEL_BUILD_SETTINGS__: JSON.stringify(readBuildSettings(buildEnv, mode === 'browser' ? 'browser' : 'desktop')),
  },
  build: {
    outDir: path.resolve(webRoot, '../build/web'),
    emptyOutDir: true,
    target: 'es2022',
  },
  test: {
    root: webRoot,
    include: ['**/*.test.ts', '**/*.test.tsx'],
    environment: 'node',
    testTimeout: 10_000,
  },
}));
