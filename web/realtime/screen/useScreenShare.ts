import { useSyncExternalStore } from 'react';
import type { ScreenShare, ScreenShareSnapshot } from './screenShare';

export function useScreenShare(share: ScreenShare): ScreenShareSnapshot {
  return useSyncExternalStore(share.subscribe, share.snapshot, share.snapshot);
}
