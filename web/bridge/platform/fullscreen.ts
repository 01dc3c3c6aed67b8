import { callPlatform, isDesktopShell } from '../nativeBridge';

/** Switches the main window (in a plain browser: the page) to or from full screen. */
export async function setFullscreen(on: boolean): Promise<void> {
  if (isDesktopShell()) {
    await callPlatform<null>('window.setFullscreen', { on });
    return;
  }
  if (on) {
    if (!document.fullscreenElement) await document.documentElement.requestFullscreen();
  } else if (document.fullscreenElement) {
    await document.exitFullscreen();
  }
}

export async function isFullscreen(): Promise<boolean> {
  if (isDesktopShell()) return (await callPlatform<boolean>('window.isFullscreen')) === true;
  return document.fullscreenElement != null;
}
