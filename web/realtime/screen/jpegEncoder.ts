// The relay's JPEG encoding in a worker where the webview offers one with OffscreenCanvas: the
// encode is the snapshot's costliest step and would otherwise block the main thread.

export interface EncodeRequest {
  readonly kind: 'encode';
  readonly id: number;
  readonly bitmap: ImageBitmap;
  readonly width: number;
  readonly height: number;
  readonly quality: number;
}

/** The newest frame of an attached track, scaled to at most `maxWidth`. */
export interface TrackPictureRequest {
  readonly kind: 'track';
  readonly id: number;
  readonly key: number;
  readonly maxWidth: number;
  readonly quality: number;
}

export type EncoderRequest =
  | EncodeRequest
  | TrackPictureRequest
  | { readonly kind: 'attach'; readonly key: number; readonly frames: ReadableStream<VideoFrame> }
  | { readonly kind: 'detach'; readonly key: number };

export interface EncodeReply {
  readonly id: number;
  readonly blob: Blob | null;
}

export interface JpegEncoder {
  /** Scales `bitmap` to width x height and encodes it; takes ownership of the bitmap. */
  encode(bitmap: ImageBitmap, width: number, height: number, quality: number): Promise<Blob | null>;
  /**
   * Lets the worker read the track's frames itself (where the webview can hand a track's frames
   * to a worker), so a picture costs the page almost nothing. False when it cannot.
   */
  attach(track: MediaStreamTrack): boolean;
  /** The newest frame of an attached track as a JPEG; null before its first frame. */
  trackPicture(track: MediaStreamTrack, maxWidth: number, quality: number): Promise<Blob | null>;
  /** True once the worker failed; callers encode on the page instead. */
  readonly broken: boolean;
  dispose(): void;
}

/** A worker that has not answered by then is taken as broken, so the relay loop never stalls. */
export const ENCODE_TIMEOUT_MS = 3000;

/** The part of MediaStreamTrackProcessor used here (Chromium's; not every webview has it). */
type TrackProcessorClass = new (init: { track: MediaStreamTrack }) => { readable: ReadableStream<VideoFrame> };

function pageTrackProcessor(): TrackProcessorClass | undefined {
  const found = (globalThis as unknown as { MediaStreamTrackProcessor?: TrackProcessorClass }).MediaStreamTrackProcessor;
  return typeof found === 'function' ? found : undefined;
}

export class WorkerJpegEncoder implements JpegEncoder {
  broken = false;
  private nextId = 1;
  private nextKey = 1;
  private readonly attached = new Map<MediaStreamTrack, number>();
  private readonly pending = new Map<number, (blob: Blob | null) => void>();

  constructor(
    private readonly worker: Pick<Worker, 'postMessage' | 'terminate' | 'onmessage' | 'onerror'>,
    private readonly processorClass: TrackProcessorClass | undefined = pageTrackProcessor(),
  ) {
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
    return this.ask((id) => ({ kind: 'encode', id, bitmap, width, height, quality }), [bitmap], () => bitmap.close());
  }

  attach(track: MediaStreamTrack): boolean {
    if (this.attached.has(track)) return true;
    if (this.broken || !this.processorClass) return false;
    try {
      const frames = new this.processorClass({ track }).readable;
      const key = this.nextKey++;
      this.worker.postMessage({ kind: 'attach', key, frames } satisfies EncoderRequest, [frames as unknown as Transferable]);
      this.attached.set(track, key);
      // An ended capture's frames stop; the worker lets go of its last one.
      track.addEventListener?.('ended', () => this.detach(track), { once: true });
      return true;
    } catch {
      return false;
    }
  }

  trackPicture(track: MediaStreamTrack, maxWidth: number, quality: number): Promise<Blob | null> {
    const key = this.attached.get(track);
    if (this.broken || key === undefined) return Promise.resolve(null);
    return this.ask((id) => ({ kind: 'track', id, key, maxWidth, quality }), [], () => undefined);
  }

  private detach(track: MediaStreamTrack): void {
    const key = this.attached.get(track);
    if (key === undefined) return;
    this.attached.delete(track);
    if (!this.broken) this.worker.postMessage({ kind: 'detach', key } satisfies EncoderRequest);
  }

  private ask(request: (id: number) => EncoderRequest, transfer: Transferable[], undo: () => void): Promise<Blob | null> {
    const id = this.nextId++;
    return new Promise((resolve) => {
      const timer = setTimeout(() => this.fail(), ENCODE_TIMEOUT_MS);
      this.pending.set(id, (blob) => {
        clearTimeout(timer);
        resolve(blob);
      });
      try {
        this.worker.postMessage(request(id), transfer);
      } catch {
        undo();
        this.fail();
      }
    });
  }

  dispose(): void {
    this.fail();
  }

  private fail(): void {
    this.broken = true;
    this.attached.clear();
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
