import { desktopBridge, type BriselBridge } from '../nativeBridge';

type Handler = (payload: unknown) => void;

const handlers = new Map<string, Set<Handler>>();
let attachedTo: BriselBridge | undefined;

function dispatch(event: string, payload: string): void {
  const listeners = handlers.get(event);
  if (!listeners || listeners.size === 0) return;
  let value: unknown;
  try {
    value = JSON.parse(payload);
  } catch {
    return; // a payload that is not JSON carries nothing a listener could use
  }
  for (const listener of [...listeners]) listener(value);
}

function attach(bridge: BriselBridge): void {
  if (attachedTo === bridge) return;
  attachedTo = bridge;
  bridge.listen(dispatch);
  // Only now may the shell deliver what it held back: a listener exists to receive it.
  bridge.ready();
}

/**
 * Subscribes to one native event of the desktop shell. In a plain browser no native event ever
 * arrives and the returned unsubscribe does nothing.
 */
export function onNativeEvent(event: string, handler: Handler): () => void {
  const bridge = desktopBridge();
  if (!bridge) return () => undefined;
  let listeners = handlers.get(event);
  if (!listeners) {
    listeners = new Set();
    handlers.set(event, listeners);
  }
  listeners.add(handler);
  attach(bridge);
  return () => {
    handlers.get(event)?.delete(handler);
  };
}

export interface DragDropEvent {
  readonly type: 'enter' | 'over' | 'leave' | 'drop';
  /** The dropped paths; present on "enter" and "drop", empty otherwise. */
  readonly paths: readonly string[];
  readonly position: { readonly x: number; readonly y: number };
}

function asDragDrop(payload: unknown): DragDropEvent | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const record = payload as Record<string, unknown>;
  const type = record.type;
  if (type !== 'enter' && type !== 'over' && type !== 'leave' && type !== 'drop') return null;
  const paths = Array.isArray(record.paths) ? record.paths.filter((p): p is string => typeof p === 'string') : [];
  const position = (record.position ?? {}) as Record<string, unknown>;
  const x = typeof position.x === 'number' ? position.x : 0;
  const y = typeof position.y === 'number' ? position.y : 0;
  return { type, paths, position: { x, y } };
}

/** Native file drag-and-drop on the window (the page's own drop event carries no paths). */
export function onDragDrop(handler: (event: DragDropEvent) => void): () => void {
  return onNativeEvent('drag-drop', (payload) => {
    const event = asDragDrop(payload);
    if (event) handler(event);
  });
}

/** For tests: forget the attached bridge and every listener. */
export function resetNativeEventsForTests(): void {
  handlers.clear();
  attachedTo = undefined;
}
