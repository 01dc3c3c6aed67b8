// Drops on the window: the highlight while something is dragged over it, and where the dropped
// items go. The page's own drag events and, in the desktop shell, the native ones both arrive;
// the gate lets one native drop through once.
import type { DragDropEvent } from '../bridge/platform/nativeEvents';
import { dragCarriesItems, DropRepeatGate, pathsFromDropText } from './dropData';
import type { FileSender } from './fileSender';
import { NO_FILES_IN_DROP, PICK_FRIEND_FOR_FILES } from './uploadTexts';

export const DROP_TEXT = 'Drop items to attach to chat';
export const DROP_NEEDS_FRIEND_TEXT = 'Pick a friend before dropping files';

/** What the page's drop event holds, read before the event ends. */
export interface DroppedData {
  readonly files: readonly File[];
  readonly uriList: string;
  readonly plain: string;
}

export class DropHandler {
  private highlighted = false;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly sender: FileSender,
    private readonly deps: { room(): string; toast(text: string): void; desktop(): boolean },
    private readonly gate: DropRepeatGate = new DropRepeatGate(),
  ) {}

  highlight = (): boolean => this.highlighted;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** "dragenter"/"dragover" of the page; answers whether the drag is taken (default prevented). */
  dragOver(types: Iterable<string>): boolean {
    if (!dragCarriesItems(types)) return false;
    this.setHighlight(true);
    return true;
  }

  leave(): void {
    this.setHighlight(false);
  }

  drop(data: DroppedData): void {
    this.setHighlight(false);
    if (this.deps.room() === '') {
      this.deps.toast(PICK_FRIEND_FOR_FILES);
      return;
    }
    if (data.files.length > 0) {
      void this.sender.chatUploadFiles(data.files);
      return;
    }
    const paths = pathsFromDropText(data.uriList, data.plain);
    if (paths.length > 0) {
      // In the shell the same drop may also come as a native event: send it once.
      if (!this.deps.desktop() || this.gate.admit(paths)) void this.sender.chatUploadPaths(paths);
      return;
    }
    // The shell's web content gets neither files nor paths with a drop: its native event brings them.
    if (this.deps.desktop()) return;
    this.deps.toast(NO_FILES_IN_DROP);
  }

  /** A native drag-and-drop event of the desktop shell. */
  native(event: DragDropEvent): void {
    if (event.type === 'enter' || event.type === 'over') {
      this.setHighlight(true);
      return;
    }
    this.setHighlight(false);
    if (event.type !== 'drop' || event.paths.length === 0) return;
    if (this.gate.admit(event.paths)) void this.sender.chatUploadPaths(event.paths);
  }

  private setHighlight(on: boolean): void {
    if (on === this.highlighted) return;
    this.highlighted = on;
    for (const listener of [...this.listeners]) listener();
  }
}
