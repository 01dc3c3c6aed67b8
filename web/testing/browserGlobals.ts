import { vi } from 'vitest';

/**
 * A minimal `window` for tests that need only window.open and the bridge slot; much cheaper
 * than a whole DOM environment. Undo with vi.unstubAllGlobals().
 */
export function stubWindow() {
  const open = vi.fn((_url?: string | URL, _target?: string, _features?: string): Window | null => null);
  vi.stubGlobal('window', { open } as unknown as Window & typeof globalThis);
  return { open };
}
