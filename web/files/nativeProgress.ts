// Upload progress of the desktop shell's native uploads: the shell emits
// "artifact-upload-progress" with {room, path, name, sent, total} while `upload_artifact_paths`
// runs, one file after another.
import { onNativeEvent } from '../bridge/platform/nativeEvents';
import type { UploadProgress } from './uploadProgress';

export const UPLOAD_PROGRESS_EVENT = 'artifact-upload-progress';

interface ProgressPayload {
  readonly path: string;
  readonly name: string;
  readonly sent: number;
  readonly total: number;
}

function asProgress(payload: unknown): ProgressPayload | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const { path, name, sent, total } = payload as Record<string, unknown>;
  if (typeof path !== 'string' || typeof name !== 'string') return null;
  if (typeof sent !== 'number' || typeof total !== 'number' || !(sent >= 0) || !(total >= 0)) return null;
  return { path, name, sent, total };
}

/** Feeds the native events into `progress`; a payload of the wrong shape is ignored. */
export function listenToNativeProgress(progress: UploadProgress): () => void {
  return onNativeEvent(UPLOAD_PROGRESS_EVENT, (payload) => {
    const event = asProgress(payload);
    if (event) progress.report(event.path, event.name, event.sent, event.total);
  });
}
