import { describe, expect, it } from 'vitest';
import { isLinuxDesktopHost } from './platform';

const WEBKITGTK = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 Safari/605.1.15';
const WEBVIEW2 = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0';
const ANDROID = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/131.0.0.0 Mobile Safari/537.36';

describe('isLinuxDesktopHost', () => {
  it.each([
    ['the desktop shell on Linux', true, WEBKITGTK, true],
    ['the desktop shell on Windows', true, WEBVIEW2, false],
    ['a plain browser on Linux', false, WEBKITGTK, false],
    ['the desktop bridge on an Android agent', true, ANDROID, false],
  ])('%s: %s', (_case, desktopShell, userAgent, expected) => {
    expect(isLinuxDesktopHost(desktopShell, userAgent)).toBe(expected);
  });
});
