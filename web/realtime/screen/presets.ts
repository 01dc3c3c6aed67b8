import type { ScreenQuality } from '../types';

/** What one quality preset asks of the capture, the WebRTC sender and the frame relay. */
export interface ScreenPreset {
  readonly captureWidth: number;
  readonly captureHeight: number;
  /** bit/s, applied when the screen connection opens. */
  readonly videoBitrateCap: number;
  readonly relayWidth: number;
  /** JPEG quality of the relayed pictures, 0..1. */
  readonly relayJpegQuality: number;
}

export const SCREEN_QUALITIES: readonly ScreenQuality[] = ['1080p', '720p', '480p'];

export const DEFAULT_SCREEN_QUALITY: ScreenQuality = '1080p';

const PRESETS: Record<ScreenQuality, ScreenPreset> = {
  '1080p': { captureWidth: 1920, captureHeight: 1080, videoBitrateCap: 4_000_000, relayWidth: 1440, relayJpegQuality: 0.52 },
  '720p': { captureWidth: 1280, captureHeight: 720, videoBitrateCap: 2_500_000, relayWidth: 1280, relayJpegQuality: 0.56 },
  '480p': { captureWidth: 854, captureHeight: 480, videoBitrateCap: 1_200_000, relayWidth: 854, relayJpegQuality: 0.58 },
};

export function isScreenQuality(value: unknown): value is ScreenQuality {
  return typeof value === 'string' && (SCREEN_QUALITIES as readonly string[]).includes(value);
}

/**
 * The preset of a quality. An unknown one (say, from a newer friend's invitation) captures and
 * caps like "1080p" but relays like "720p".
 */
export function screenPreset(quality: string): ScreenPreset {
  if (isScreenQuality(quality)) return PRESETS[quality];
  const { captureWidth, captureHeight, videoBitrateCap } = PRESETS['1080p'];
  const { relayWidth, relayJpegQuality } = PRESETS['720p'];
  return { captureWidth, captureHeight, videoBitrateCap, relayWidth, relayJpegQuality };
}

/** The relayed picture's size: never wider than the preset or the source, aspect kept. */
export function relayPictureSize(maxWidth: number, sourceWidth: number, sourceHeight: number): { width: number; height: number } {
  const width = Math.min(maxWidth, sourceWidth);
  return { width, height: Math.round((width * sourceHeight) / sourceWidth) };
}
