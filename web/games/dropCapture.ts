import type { DragDropEvent } from '../bridge/platform/nativeEvents';

type Taker = (event: DragDropEvent) => void;

let taker: Taker | null = null;

/** While the Import dialog is open for a developer, the window's native drops are its own. */
export function captureNativeDrops(next: Taker): () => void {
  taker = next;
  return () => {
    if (taker === next) taker = null;
  };
}

/** True when the drop went to the Import dialog and must not reach the conversation. */
export function routeNativeDrop(event: DragDropEvent): boolean {
  if (!taker) return false;
  taker(event);
  return true;
}
