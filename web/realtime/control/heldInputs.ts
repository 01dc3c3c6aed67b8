// The keys and buttons this computer was told to press and not yet to release, so that ending
// control in any way can release them: nothing stays held on the shared computer.
import type { RelayedEvent } from './controlEvents';

/** The native injection's button: 1 middle, 2 right, anything else the main button. */
function nativeButton(button: unknown): number {
  return button === 1 || button === 2 ? button : 0;
}

function position(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

export class HeldInputs {
  private readonly buttons = new Set<number>();
  /** By trimmed `code` (or `key` when there is no code): the press that is held. */
  private readonly keys = new Map<string, { code: string; key: string }>();
  private x = 0;
  private y = 0;

  get empty(): boolean {
    return this.buttons.size === 0 && this.keys.size === 0;
  }

  /** Follows a batch the way the native injection reads it. */
  track(events: readonly RelayedEvent[]): void {
    for (const event of events) {
      if (event.kind === 'move' || event.kind === 'down' || event.kind === 'up') {
        this.x = position(event.x) ?? this.x;
        this.y = position(event.y) ?? this.y;
        if (event.kind === 'down') this.buttons.add(nativeButton(event.button));
        if (event.kind === 'up') this.buttons.delete(nativeButton(event.button));
      } else if (event.kind === 'key') {
        const code = typeof event.code === 'string' ? event.code : '';
        const key = typeof event.key === 'string' ? event.key : '';
        const id = code.trim() || `key:${key}`;
        // Only exactly "up" releases; every other state presses.
        if (event.state === 'up') this.keys.delete(id);
        else this.keys.set(id, { code, key });
      }
    }
  }

  /** The releases of everything held, keys first; forgets them. */
  releaseAll(): RelayedEvent[] {
    const releases: RelayedEvent[] = [];
    for (const { code, key } of this.keys.values()) {
      releases.push({ kind: 'key', code, key, state: 'up', ctrl: false, alt: false, shift: false, meta: false });
    }
    for (const button of this.buttons) releases.push({ kind: 'up', x: this.x, y: this.y, button });
    this.keys.clear();
    this.buttons.clear();
    return releases;
  }
}
