// The relay's JPEG encoding in a worker where the webview offers one with OffscreenCanvas: the
// encode is the snapshot's costliest step and would otherwise block the main thread.

export interface EncodeRequest {
  readonly id: number;
  readonly bitmap: ImageBitmap;
  readonly width: number;
  readonly height: number;
  readonly quality: number;
}

export interface EncodeReply {
  readonly id: number;
  readonly blob: Blob | null;
}

export interface JpegEncoder {
  /** Scales `bitmap` to width x height and encodes it; takes ownership of the bitmap. */
  encode(bitmap: ImageBitmap, width: number, height: number, quality: number): Promise<Blob | null>;
  /** True once the worker failed; callers encode on the page instead. */
  readonly broken: boolean;
  dispose(): void;
}

/** A worker that has not answered by then is taken as broken, so the relay loop never stalls. */
export const ENCODE_TIMEOUT_MS = 3000;

export class WorkerJpegEncoder implements JpegEncoder {
  broken = false;
  private nextId = 1;
  private readonly pending = new Map<number, (blob: Blob | null) => void>();

  constructor(private readonly worker: Pick<Worker, 'postMessage' | 'terminate' | 'onmessage' | 'onerror'>) {
    worker.onmessage = (event: MessageEvent<EncodeReply>) => {
      const done = this.pending.get(event.data.id);
      this.pending.delete(event.data.id);
      done?.(event.data.blob);
    };
    worker.onerror = () => this.fail();
  }

  encode(bitmap: ImageBitmap, width: number, height: number, quality: number): Promise<Blob | null> {
    if (this.broken) {
      bitmap.close();
      return Promise.resolve(null);
    }
    const id = this.nextId++;
    return new Promise((resolve) => {
      const timer = setTimeout(() => this.fail(), ENCODE_TIMEOUT_MS);
      this.pending.set(id, (blob) => {
        clearTimeout(timer);
        resolve(blob);
      });
      try {
        this.worker.postMessage({ id, bitmap, width, height, quality } satisfies EncodeRequest, [bitmap]);
      } catch {
        bitmap.close();
        this.fail();
      }
    });
  }

  dispose(): void {
    this.fail();
  }

  private fail(): void {
    this.broken = true;
    this.worker.terminate();
    for (const done of this.pending.values()) done(null);
    this.pending.clear();
  }
}

/** A worker encoder, or null where workers or OffscreenCanvas are missing or refused. */
export function workerJpegEncoder(): JpegEncoder | null {
  if (typeof Worker !== 'function' || typeof OffscreenCanvas !== 'function' || typeof createImageBitmap !== 'function') return null;
  try {
    return new WorkerJpegEncoder(new Worker(new URL('./jpegEncoder.worker.ts', import.meta.url), { type: 'module' }));
  } catch {
    return null;
  }
}
