import { useSyncExternalStore } from 'react';
import type { RealtimeSnapshot } from '../types';
import type { RealtimeView } from './realtimeView';

/** The controller's snapshot; redraws on every change it notifies. */
export function useRealtime(view: RealtimeView): RealtimeSnapshot {
  return useSyncExternalStore(view.subscribe, view.snapshot, view.snapshot);
}
