// Capturing the local screen through the webview's screen-capture facility.
import type { RealtimePlatform } from '../types';
import { captureDismissedByUser, screenCaptureFailureText } from './captureFailure';
import { screenPreset } from './presets';

/** A share that could not start; `dismissed` when the user closed or refused the prompt. */
export class ScreenStartError extends Error {
  constructor(
    message: string,
    readonly dismissed = false,
    /** The capture failed (the window offers "Auto Fix" for it). */
    readonly capture = false,
  ) {
    super(message);
    this.name = 'ScreenStartError';
  }
}

/** The capture request for a preset: its size, 30 frames/s, the pointer drawn, monitors offered, our own window not. */
export function displayMediaOptions(quality: string, audio: boolean): DisplayMediaStreamOptions {
  const preset = screenPreset(quality);
  const video = {
    width: { ideal: preset.captureWidth },
    height: { ideal: preset.captureHeight },
    frameRate: { ideal: 30, max: 30 },
    cursor: 'always',
    resizeMode: 'crop-and-scale',
  };
  return { video, audio, monitorTypeSurfaces: 'include', selfBrowserSurface: 'exclude' } as DisplayMediaStreamOptions;
}

export async function captureScreen(platform: RealtimePlatform, quality: string, audio: boolean): Promise<MediaStream> {
  try {
    return await platform.getDisplayMedia(displayMediaOptions(quality, audio));
  } catch (error) {
    throw new ScreenStartError(screenCaptureFailureText(error), captureDismissedByUser(error), true);
  }
}
