// Scales and JPEG-encodes relay pictures off the page's main thread: pictures the page sends,
// or the newest frame of a captured track whose frames flow straight into this worker.
import type { EncodeReply, EncoderRequest } from './jpegEncoder';

interface WorkerScope {
  onmessage: ((event: MessageEvent<EncoderRequest>) => void) | null;
  postMessage(message: EncodeReply): void;
}

const scope = self as unknown as WorkerScope;
let canvas: OffscreenCanvas | null = null;

/** Per attached track: its newest frame (older ones are closed at once) and its reader. */
const tracks = new Map<number, { latest: VideoFrame | null; reader: ReadableStreamDefaultReader<VideoFrame> }>();

async function jpeg(source: CanvasImageSource, width: number, height: number, quality: number): Promise<Blob> {
  canvas ??= new OffscreenCanvas(width, height);
  if (canvas.width !== width) canvas.width = width;
  if (canvas.height !== height) canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('no 2d context');
  context.drawImage(source, 0, 0, width, height);
  return canvas.convertToBlob({ type: 'image/jpeg', quality });
}

async function follow(key: number, frames: ReadableStream<VideoFrame>): Promise<void> {
  const entry = { latest: null as VideoFrame | null, reader: frames.getReader() };
  tracks.set(key, entry);
  try {
    for (;;) {
      const { value, done } = await entry.reader.read();
      if (done) break;
      entry.latest?.close();
      entry.latest = value;
    }
  } catch {
    // the track ended or was detached
  }
  // A stopped capture closes its frames: let go of the last one at once.
  if (tracks.get(key) === entry) detach(key);
}

function detach(key: number): void {
  const entry = tracks.get(key);
  if (!entry) return;
  tracks.delete(key);
  entry.latest?.close();
  entry.latest = null;
  void entry.reader.cancel().catch(() => undefined);
}

scope.onmessage = (event) => {
  const request = event.data;
  if (request.kind === 'attach') {
    void follow(request.key, request.frames);
    return;
  }
  if (request.kind === 'detach') {
    detach(request.key);
    return;
  }
  void (async () => {
    let blob: Blob | null = null;
    try {
      if (request.kind === 'encode') {
        blob = await jpeg(request.bitmap, request.width, request.height, request.quality);
      } else {
        const frame = tracks.get(request.key)?.latest;
        if (frame) {
          const width = Math.min(request.maxWidth, frame.displayWidth);
          const height = Math.round((width * frame.displayHeight) / frame.displayWidth);
          blob = await jpeg(frame, width, height, request.quality);
        }
      }
    } catch {
      blob = null;
    } finally {
      if (request.kind === 'encode') request.bitmap.close();
    }
    scope.postMessage({ id: request.id, blob });
  })();
};
