// What this page can do for calls and shares, asked of the real browser and the desktop bridge.
import { invokeCommand, isDesktopShell, type LinuxMediaCommand } from '../bridge/nativeBridge';
import { onNativeEvent } from '../bridge/platform/nativeEvents';
import { hasWebRtc } from './peer/webrtcSupport';
import type { RealtimePlatform } from './types';

/** The desktop shell on a Linux host: its webview has no WebRTC, native engines carry media. */
export function isLinuxDesktopHost(desktopShell: boolean, userAgent: string): boolean {
  return desktopShell && /\bLinux\b/.test(userAgent) && !/\bAndroid\b/.test(userAgent);
}

function mediaDevices(): MediaDevices {
  const devices = typeof navigator === 'undefined' ? undefined : navigator.mediaDevices;
  if (!devices) throw new DOMException('Media capture is not available in this window.', 'NotFoundError');
  return devices;
}

let platform: RealtimePlatform | undefined;

export function realtimePlatform(): RealtimePlatform {
  platform ??= {
    webrtc: hasWebRtc(),
    nativeMediaHost: isLinuxDesktopHost(isDesktopShell(), typeof navigator === 'undefined' ? '' : navigator.userAgent),
    getUserMedia: async (constraints) => mediaDevices().getUserMedia(constraints),
    getDisplayMedia: async (options) => {
      const devices = mediaDevices();
      if (typeof devices.getDisplayMedia !== 'function') {
        throw new DOMException('Screen capture is not available in this window.', 'NotFoundError');
      }
      return devices.getDisplayMedia(options);
    },
    invoke: <T>(command: string, args: Record<string, unknown>) => invokeCommand<T>(command as LinuxMediaCommand, args),
    onNativeEvent,
  };
  return platform;
}
