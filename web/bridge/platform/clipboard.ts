import { callPlatform, isDesktopShell } from '../nativeBridge';

interface NativeClipboardImage {
  readonly mime: string;
  readonly base64: string;
}

function blobFromBase64(image: NativeClipboardImage): Blob {
  const binary = atob(image.base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return new Blob([bytes], { type: image.mime });
}

async function readBrowserClipboardImage(): Promise<Blob | null> {
  const clipboard = typeof navigator === 'undefined' ? undefined : navigator.clipboard;
  if (!clipboard || typeof clipboard.read !== 'function') return null;
  try {
    for (const item of await clipboard.read()) {
      const type = item.types.find((t) => t.startsWith('image/'));
      if (type) return await item.getType(type);
    }
  } catch {
    // Denied permission or an empty clipboard both mean: no image to paste.
  }
  return null;
}

/** The image on the system clipboard, or null when it holds none or cannot be read. */
export async function readClipboardImage(): Promise<Blob | null> {
  if (!isDesktopShell()) return readBrowserClipboardImage();
  try {
    const image = await callPlatform<NativeClipboardImage | null>('clipboard.readImage');
    return image ? blobFromBase64(image) : null;
  } catch {
    return null;
  }
}
