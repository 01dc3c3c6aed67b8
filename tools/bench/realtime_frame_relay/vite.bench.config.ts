import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

const here = path.dirname(fileURLToPath(import.meta.url));

// The benchmark page alone, bundled like the app's code (same sources, same target).
export default defineConfig({
  root: here,
  base: './',
  logLevel: 'warn',
  cacheDir: path.resolve(here, '../../../node_modules/.vite-bench-frame-relay'),
  build: { target: 'es2022', emptyOutDir: true },
});
