// Every way files enter a conversation: the paperclip, "Add files", drops, pasted screenshots.
// Each flow marks the composer as sending or the Artifacts view as uploading for its duration,
// uploads, posts one file message per uploaded file and says how it went in a status toast.
import type { UploadedArtifact, UploadSummary } from '../bridge/commandTypes';
import type { ToastLevel } from '../ui/toast/toastLevel';
import { UploadProgress } from './uploadProgress';
import {
  artifactsAdded,
  COULDNT_ATTACH,
  COULDNT_OPEN_PICKER,
  FILE_UPLOAD_FAILED,
  PICK_FRIEND_FOR_ARTIFACTS,
  PICK_FRIEND_FOR_FILE,
  PICK_FRIEND_FOR_FILES,
  sendingDroppedToChat,
  sendingFilesToChat,
  sentToChat,
  UPLOAD_FAILED,
  uploadingArtifacts,
  uploadingDropped,
} from './uploadTexts';
import { uploadMany, type UploadOne } from './webUpload';

/** After a picker closes, a press within this time does not open another. */
export const PICKER_REOPEN_MS = 300;

export type ConversationView = 'chat' | 'artifacts';

export interface PendingScreenshot {
  readonly file: File;
  /** A local address of the picture for the composer's preview. */
  readonly preview: string;
}

export interface SenderSnapshot {
  readonly sending: boolean;
  readonly uploading: boolean;
  readonly pickerOpen: boolean;
  readonly screenshot: PendingScreenshot | null;
}

export interface SenderDeps {
  readonly me: string;
  /** The open conversation's room, '' when none. */
  room(): string;
  desktop(): boolean;
  pick(): Promise<string[]>;
  uploadPaths(room: string, paths: readonly string[], from: string): Promise<UploadSummary>;
  uploadOne: UploadOne;
  /** The browser's multi-file chooser; empty when nothing was chosen. */
  chooseFiles(): Promise<File[]>;
  postFileMessage(room: string, file: UploadedArtifact): Promise<void>;
  refreshChat(): Promise<unknown>;
  refreshFiles(): Promise<unknown>;
  showView(view: ConversationView): void;
  toast(text: string, level?: ToastLevel): void;
  /** Dims the window while the native picker is open. */
  dim(on: boolean): void;
  /** Sends typed text as a chat message. */
  sendText(text: string): Promise<boolean>;
  now?(): number;
  previewOf?(file: File): string;
  forgetPreview?(address: string): void;
}

function textOf(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  return typeof reason === 'string' ? reason : '';
}

/** The fixed parts of an upload flow: where it shows, its phase and its texts. */
interface FlowSteps {
  readonly noRoom: string;
  readonly phase: 'sending' | 'uploading';
  readonly view: 'chat' | 'artifacts';
  readonly starting: string;
  readonly failed: string;
}

const TO_CHAT = { noRoom: PICK_FRIEND_FOR_FILES, phase: 'sending', view: 'chat', failed: FILE_UPLOAD_FAILED } as const;
const TO_ARTIFACTS = { noRoom: PICK_FRIEND_FOR_ARTIFACTS, phase: 'uploading', view: 'artifacts', failed: UPLOAD_FAILED } as const;

export class FileSender {
  private state: SenderSnapshot = { sending: false, uploading: false, pickerOpen: false, screenshot: null };
  private readonly listeners = new Set<() => void>();
  private pickerClosedAt = Number.NEGATIVE_INFINITY;
  readonly progress = new UploadProgress();

  constructor(private readonly deps: SenderDeps) {}

  snapshot = (): SenderSnapshot => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private now(): number {
    return this.deps.now?.() ?? Date.now();
  }

  private patch(change: Partial<SenderSnapshot>): void {
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }

  // ---- entry points ----

  /** The composer's paperclip. */
  async paperclip(): Promise<void> {
    const room = this.deps.room();
    if (room === '') {
      this.deps.toast(PICK_FRIEND_FOR_FILE);
      return;
    }
    if (!this.deps.desktop()) {
      const files = await this.deps.chooseFiles();
      if (files.length > 0) await this.chatUploadFiles(files);
      return;
    }
    try {
      const paths = await this.pickOnce();
      if (paths === null || paths.length === 0) return;
      await this.during('sending', async () => {
        this.deps.showView('chat');
        const summary = await this.deps.uploadPaths(room, paths, this.deps.me);
        if (summary.ok && summary.files.length > 0) {
          await this.announce(room, summary.files);
          await Promise.allSettled([this.deps.refreshChat(), this.deps.refreshFiles()]);
        } else {
          this.deps.toast(summary.failed[0] ?? FILE_UPLOAD_FAILED, 'error');
        }
      });
    } catch (reason) {
      this.deps.toast(textOf(reason) || COULDNT_ATTACH, 'error');
    }
  }

  /** "Add files" of the Artifacts view. */
  async addFiles(): Promise<void> {
    if (this.deps.room() === '') return;
    if (!this.deps.desktop()) {
      const files = await this.deps.chooseFiles();
      if (files.length > 0) await this.artifactsUploadFiles(files);
      return;
    }
    let paths: string[] | null;
    try {
      paths = await this.pickOnce();
    } catch (reason) {
      this.deps.toast(textOf(reason) || COULDNT_OPEN_PICKER, 'error');
      return;
    }
    if (paths && paths.length > 0) await this.artifactsUploadPaths(paths);
  }

  /** One native picker at a time; null when a press came too soon to open one. */
  private async pickOnce(): Promise<string[] | null> {
    if (this.state.pickerOpen || this.now() - this.pickerClosedAt < PICKER_REOPEN_MS) return null;
    this.patch({ pickerOpen: true });
    this.deps.dim(true);
    try {
      return await this.deps.pick();
    } finally {
      this.pickerClosedAt = this.now();
      this.deps.dim(false);
      this.patch({ pickerOpen: false });
    }
  }

  // ---- the four flows ----

  async chatUploadFiles(files: readonly File[]): Promise<void> {
    const steps = { ...TO_CHAT, starting: sendingFilesToChat(files.length) };
    await this.flow(steps, async (room) => {
      const answer = await this.uploadObjects(room, files);
      if (!answer.ok || answer.files.length === 0) return FILE_UPLOAD_FAILED;
      await this.announce(room, answer.files);
      await Promise.allSettled([this.deps.refreshChat(), this.deps.refreshFiles()]);
      this.deps.toast(sentToChat(answer.count));
      return null;
    });
  }

  async chatUploadPaths(paths: readonly string[]): Promise<void> {
    const steps = { ...TO_CHAT, starting: sendingDroppedToChat(paths.length) };
    await this.flow(steps, async (room) => {
      const summary = await this.deps.uploadPaths(room, paths, this.deps.me);
      if (!summary.ok || summary.files.length === 0) return summary.failed[0] ?? FILE_UPLOAD_FAILED;
      await this.announce(room, summary.files);
      await Promise.allSettled([this.deps.refreshChat(), this.deps.refreshFiles()]);
      this.deps.toast(sentToChat(summary.count, summary.failed.length));
      return null;
    });
  }

  async artifactsUploadFiles(files: readonly File[]): Promise<void> {
    const steps = { ...TO_ARTIFACTS, starting: uploadingArtifacts(files.length) };
    await this.flow(steps, async (room) => {
      const answer = await this.uploadObjects(room, files);
      if (!answer.ok || answer.files.length === 0) return UPLOAD_FAILED;
      await this.announce(room, answer.files);
      await this.deps.refreshChat().catch(() => undefined);
      this.deps.toast(artifactsAdded(answer.count));
      return null;
    });
  }

  async artifactsUploadPaths(paths: readonly string[]): Promise<void> {
    const steps = { ...TO_ARTIFACTS, starting: uploadingDropped(paths.length) };
    await this.flow(steps, async (room) => {
      const summary = await this.deps.uploadPaths(room, paths, this.deps.me);
      if (!summary.ok) return summary.failed[0] ?? UPLOAD_FAILED;
      await this.deps.refreshFiles().catch(() => undefined);
      this.deps.toast(artifactsAdded(summary.count, summary.failed.length));
      return null;
    });
  }

  /**
   * What the four flows share: a friend must be open (else the `noRoom` toast), the view and the
   * phase are set for the run, the starting toast, and one error toast — the text `run` answers,
   * else the thrown one, else `failed`.
   */
  private async flow(steps: FlowSteps, run: (room: string) => Promise<string | null>): Promise<void> {
    const room = this.deps.room();
    if (room === '') {
      this.deps.toast(steps.noRoom);
      return;
    }
    await this.during(steps.phase, async () => {
      this.deps.showView(steps.view);
      this.deps.toast(steps.starting);
      try {
        const error = await run(room);
        if (error !== null) this.deps.toast(error, 'error');
      } catch (reason) {
        this.deps.toast(textOf(reason) || steps.failed, 'error');
      }
    });
  }

  // ---- pasted screenshots ----

  /** A pasted picture waits in the composer until Send; a second paste replaces the first. */
  setScreenshot(file: File): void {
    this.forget(this.state.screenshot);
    const preview = this.deps.previewOf?.(file) ?? '';
    this.patch({ screenshot: { file, preview } });
    this.deps.showView('chat');
  }

  removeScreenshot(): void {
    this.forget(this.state.screenshot);
    this.patch({ screenshot: null });
  }

  /** Send: the pending screenshot goes first, then any typed text. Answers the text's outcome. */
  async send(text: string): Promise<boolean> {
    const shot = this.state.screenshot;
    const room = this.deps.room();
    if (shot && room !== '') {
      this.patch({ screenshot: null });
      this.forget(shot);
      await this.during('sending', async () => {
        try {
          const answer = await this.deps.uploadOne(room, shot.file, this.deps.me, this.progress.track(shot.file.name, shot.file.size));
          if (!answer.ok || !answer.file) {
            this.deps.toast(FILE_UPLOAD_FAILED, 'error');
            return;
          }
          await this.announce(room, [answer.file]);
          await Promise.allSettled([this.deps.refreshFiles(), this.deps.refreshChat()]);
        } catch {
          this.deps.toast(FILE_UPLOAD_FAILED, 'error');
        }
      });
    }
    if (text.trim() === '') return true;
    return this.deps.sendText(text);
  }

  dispose(): void {
    this.removeScreenshot();
  }

  // ---- shared steps ----

  private async during(flag: 'sending' | 'uploading', run: () => Promise<void>): Promise<void> {
    this.patch({ [flag]: true });
    try {
      await run();
    } finally {
      this.progress.clear();
      this.patch({ [flag]: false });
    }
  }

  private uploadObjects(room: string, files: readonly File[]) {
    return uploadMany(room, files, this.deps.me, {
      uploadOne: this.deps.uploadOne,
      refresh: () => this.deps.refreshFiles(),
      progress: (file) => this.progress.track(file.name, file.size),
    });
  }

  /** One file message per uploaded file, one after another; a failed post is ignored. */
  private async announce(room: string, files: readonly UploadedArtifact[]): Promise<void> {
    for (const file of files) await this.deps.postFileMessage(room, file).catch(() => undefined);
  }

  private forget(shot: PendingScreenshot | null): void {
    if (shot && shot.preview !== '') this.deps.forgetPreview?.(shot.preview);
  }
}

/** "screenshot-{ms}.{ext}": the image type's subtype, "jpeg" written "jpg", "png" when missing. */
export function screenshotName(ms: number, mime: string): string {
  const subtype = mime.includes('/') ? mime.slice(mime.indexOf('/') + 1).split(/[;+]/)[0]!.trim().toLowerCase() : '';
  const ext = subtype === '' ? 'png' : subtype === 'jpeg' ? 'jpg' : subtype;
  return `screenshot-${ms}.${ext}`;
}
