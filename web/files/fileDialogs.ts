// Which file dialog is open: the preview, the picture or the text viewer, with the file it shows.
import type { SharedFile } from './fileShareState';

export type FileDialog =
  | { readonly kind: 'preview'; readonly file: SharedFile }
  | { readonly kind: 'picture'; readonly file: SharedFile }
  | { readonly kind: 'text'; readonly file: SharedFile; readonly text: string };

export class FileDialogs {
  private shown: FileDialog | null = null;
  private readonly listeners = new Set<() => void>();

  snapshot = (): FileDialog | null => this.shown;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  open(dialog: FileDialog): void {
    this.shown = dialog;
    this.emit();
  }

  close(): void {
    if (!this.shown) return;
    this.shown = null;
    this.emit();
  }

  private emit(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
