// Scales and JPEG-encodes relay pictures off the page's main thread.
import type { EncodeReply, EncodeRequest } from './jpegEncoder';

interface WorkerScope {
  onmessage: ((event: MessageEvent<EncodeRequest>) => void) | null;
  postMessage(message: EncodeReply): void;
}

const scope = self as unknown as WorkerScope;
let canvas: OffscreenCanvas | null = null;

scope.onmessage = (event) => {
  const { id, bitmap, width, height, quality } = event.data;
  void (async () => {
    try {
      canvas ??= new OffscreenCanvas(width, height);
      if (canvas.width !== width) canvas.width = width;
      if (canvas.height !== height) canvas.height = height;
      const context = canvas.getContext('2d');
      if (!context) throw new Error('no 2d context');
      context.drawImage(bitmap, 0, 0, width, height);
      const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality });
      scope.postMessage({ id, blob });
    } catch {
      scope.postMessage({ id, blob: null });
    } finally {
      bitmap.close();
    }
  })();
};
