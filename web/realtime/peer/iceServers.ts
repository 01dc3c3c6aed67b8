// STUN only: no relay is configured, so two friends behind strict NATs may not connect.
import type { BuildSettings } from '../../buildSettings';

export function iceServersFrom(settings: Pick<BuildSettings, 'stunServers'>): RTCIceServer[] {
  return settings.stunServers.map((urls) => ({ urls }));
}

export function pageIceServers(): RTCIceServer[] {
  return iceServersFrom(__BRISEL_BUILD_SETTINGS__);
}
