import type { DetectedGame, PublishAnswer } from '../bridge/commandTypes';
import type { DragDropEvent } from '../bridge/platform/nativeEvents';
import { importList, mergeDropped, readyText } from './droppedProjects';
import { importFailureText } from './failureText';

export const DETECTION_FRESH_MS = 2000;

export interface ImportPorts {
  detect(): Promise<DetectedGame[]>;
  detectPaths(paths: readonly string[]): Promise<DetectedGame[]>;
  publish(projectPath: string, name: string): Promise<PublishAnswer>;
  /** After a publication the games list is outdated. */
  gamesChanged(): void;
  toast(text: string, level?: 'info' | 'error'): void;
  now(): number;
}

export interface ImportState {
  /** The Import dialog is shown. */
  readonly open: boolean;
  readonly scanning: boolean;
  readonly reading: boolean;
  readonly highlighted: boolean;
  readonly detected: readonly DetectedGame[];
  readonly dropped: readonly DetectedGame[];
}

const START: ImportState = { open: false, scanning: false, reading: false, highlighted: false, detected: [], dropped: [] };

/** The Import dialog's state: the scan (cached 2 s), the dropped folders, the publications. */
export class ImportSession {
  private state: ImportState = START;
  private detectedAt = Number.NEGATIVE_INFINITY;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly ports: ImportPorts) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  snapshot = (): ImportState => this.state;

  /** The rows: dropped projects, then every scanned one not among them. */
  rows(): DetectedGame[] {
    return importList(this.state.dropped, this.state.detected);
  }

  show(): void {
    if (this.state.open) return;
    this.set({ open: true });
    void this.opened();
  }

  hide(): void {
    if (this.state.open) this.set({ open: false, highlighted: false });
  }

  /** Opening the dialog scans unless the last answer is younger than 2 s. */
  async opened(): Promise<void> {
    if (this.ports.now() - this.detectedAt < DETECTION_FRESH_MS) return;
    await this.scan();
  }

  async rescan(): Promise<void> {
    this.detectedAt = Number.NEGATIVE_INFINITY;
    await this.scan();
  }

  private async scan(): Promise<void> {
    if (this.state.scanning) return;
    this.set({ scanning: true });
    let detected: DetectedGame[] | null = null;
    // One retry: a scan that trips over a vanishing folder usually succeeds the second time.
    for (let attempt = 0; attempt < 2 && detected === null; attempt++) {
      try {
        detected = await this.ports.detect();
      } catch {
        detected = null;
      }
    }
    if (detected !== null) this.detectedAt = this.ports.now();
    this.set({ scanning: false, ...(detected !== null ? { detected } : {}) });
  }

  /** A native drag-and-drop event while the dialog is open. */
  native(event: DragDropEvent): void {
    if (event.type === 'enter' || event.type === 'over') {
      this.setHighlight(true);
      return;
    }
    this.setHighlight(false);
    if (event.type === 'drop' && event.paths.length > 0) void this.dropPaths(event.paths);
  }

  setHighlight(on: boolean): void {
    if (on !== this.state.highlighted) this.set({ highlighted: on });
  }

  async dropPaths(paths: readonly string[]): Promise<void> {
    this.set({ reading: true });
    try {
      const answer = await this.ports.detectPaths(paths);
      if (answer.length === 0) {
        this.ports.toast('No supported game project found in that drop.', 'error');
        return;
      }
      this.set({ dropped: mergeDropped(this.state.dropped, answer) });
      this.ports.toast(readyText(answer.length), 'info');
    } catch (reason) {
      this.ports.toast(reason instanceof Error && reason.message ? reason.message : 'Game drop failed', 'error');
    } finally {
      this.set({ reading: false });
    }
  }

  /** "Import" on a row. */
  async publish(project: DetectedGame): Promise<void> {
    let answer: PublishAnswer;
    try {
      answer = await this.ports.publish(project.path, project.name);
    } catch (reason) {
      this.ports.gamesChanged();
      this.ports.toast(importFailureText(reason), 'error');
      return;
    }
    this.ports.gamesChanged();
    if (!answer.ok) this.ports.toast(answer.message || "Game doesn't exist", 'error');
  }

  private set(change: Partial<ImportState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }
}
