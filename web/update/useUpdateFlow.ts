import { useSyncExternalStore } from 'react';
import type { UpdateFlow, UpdateState } from './updateFlow';

export function useUpdateState(flow: UpdateFlow): UpdateState {
  return useSyncExternalStore(flow.subscribe, flow.getState);
}
