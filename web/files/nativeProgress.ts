// Upload progress of the desktop shell's native uploads, delivered as native events.
import type { UploadProgress } from './uploadProgress';

/** Until the shell reports upload progress there is nothing to listen to. */
export function listenToNativeProgress(_progress: UploadProgress): () => void {
  return () => undefined;
}
