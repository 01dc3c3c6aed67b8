// Bytes sent of each file being uploaded, for the composer and the Artifacts view.

export interface UploadEntry {
  readonly id: number;
  /** What the entry is found by again: the native side's path, or the entry's own number. */
  readonly key: string;
  readonly name: string;
  readonly sent: number;
  readonly total: number;
}

export class UploadProgress {
  private entries: readonly UploadEntry[] = [];
  private nextId = 1;
  private readonly listeners = new Set<() => void>();

  snapshot = (): readonly UploadEntry[] => this.entries;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** A new entry for a file about to be sent; the answer reports its progress. */
  track(name: string, total: number): (sent: number, total: number) => void {
    return this.add(`#${this.nextId}`, name, total);
  }

  /** Sets the progress of a native upload, found by its path. */
  report(key: string, name: string, sent: number, total: number): void {
    const known = this.entries.find((e) => e.key === key);
    if (known) this.update(known.id, sent, total);
    else this.add(key, name, total)(sent, total);
  }

  private add(key: string, name: string, total: number): (sent: number, total: number) => void {
    const id = this.nextId++;
    this.entries = [...this.entries, { id, key, name, sent: 0, total }];
    this.emit();
    return (sent, latestTotal) => this.update(id, sent, latestTotal);
  }

  clear(): void {
    if (this.entries.length === 0) return;
    this.entries = [];
    this.emit();
  }

  private update(id: number, sent: number, total: number): void {
    let changed = false;
    this.entries = this.entries.map((e) => {
      if (e.id !== id || (e.sent === sent && e.total === total)) return e;
      changed = true;
      return { ...e, sent: Math.min(sent, total), total };
    });
    if (changed) this.emit();
  }

  private emit(): void {
    for (const listener of [...this.listeners]) listener();
  }
}
