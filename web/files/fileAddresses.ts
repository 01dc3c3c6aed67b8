// The three addresses of a shared file, and opening or downloading it.
import { openArtifact } from '../bridge/artifacts';
import { openServerAddress } from '../server/openAddress';
import { currentServerBase, withServerAccess } from '../server/serverClient';

export function openAddress(url: string): string {
  return currentServerBase() + url;
}

export function downloadAddress(url: string): string {
  return `${currentServerBase()}${url}${url.includes('?') ? '&' : '?'}dl=1`;
}

/** The source of inline pictures, players, document frames and text fetches. */
export function previewAddress(url: string): string {
  return withServerAccess(currentServerBase() + url);
}

/** With the system's application in the desktop shell, else in a new tab. */
export function openSharedFile(url: string, name: string): void {
  void openArtifact(openAddress(url), name);
}

/** The system's default browser downloads it in the desktop shell; a new tab elsewhere. */
export function downloadSharedFile(url: string): void {
  void openServerAddress(downloadAddress(url));
}
