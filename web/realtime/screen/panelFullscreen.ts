// Fullscreen for the screen panel: the whole window in the desktop app, else the panel within
// the webview, else at least the panel scrolled into view.
import { isDesktopShell } from '../../bridge/nativeBridge';
import { setFullscreen } from '../../bridge/platform/fullscreen';

export interface FullscreenDeps {
  readonly desktop: boolean;
  setWindowFullscreen(on: boolean): Promise<void>;
  /** The element the webview shows fullscreen, if any. */
  fullscreenElement(): Element | null;
  exitElementFullscreen(): Promise<void>;
}

export const PAGE_FULLSCREEN: FullscreenDeps = {
  get desktop() {
    return isDesktopShell();
  },
  setWindowFullscreen: setFullscreen,
  fullscreenElement: () => (typeof document === 'undefined' ? null : document.fullscreenElement),
  exitElementFullscreen: () => document.exitFullscreen(),
};

export type FullscreenWay = 'window' | 'element' | 'scrolled';

/** Shows `panel` as large as it can go; answers the way that worked. */
export async function enterPanelFullscreen(panel: HTMLElement, deps: FullscreenDeps = PAGE_FULLSCREEN): Promise<FullscreenWay> {
  panel.focus();
  if (deps.desktop) {
    try {
      await deps.setWindowFullscreen(true);
      return 'window';
    } catch {
      // the shell refused: the webview may still do it
    }
  }
  try {
    if (typeof panel.requestFullscreen !== 'function') throw new Error('no element fullscreen');
    await panel.requestFullscreen();
    return 'element';
  } catch {
    panel.scrollIntoView?.({ block: 'nearest' });
    return 'scrolled';
  }
}

/** Undoes what enter did; failures are ignored (the mark is cleared either way). */
export async function leavePanelFullscreen(way: FullscreenWay | null, deps: FullscreenDeps = PAGE_FULLSCREEN): Promise<void> {
  if (deps.fullscreenElement()) await deps.exitElementFullscreen().catch(() => undefined);
  if (way === 'window') await deps.setWindowFullscreen(false).catch(() => undefined);
}
