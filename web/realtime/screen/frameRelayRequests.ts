// The two frame relay requests. Room and presenter come from friends' messages, so both are
// percent-encoded into the path and can never reach another route.
import { percentEncode } from '../../server/percentEncode';

/** A request to a server path (`/screen/...`); tests pass a fake or a loopback fetch. */
export type RelayRequest = (path: string, init?: RequestInit) => Promise<Response>;

export interface RelayedFrame {
  readonly jpeg: Blob;
  readonly tag: string;
}

function framePath(room: string, presenter: string): string {
  return `/screen/${percentEncode(room)}/${percentEncode(presenter)}`;
}

/** Publishes one picture; true when the server took it (any 2xx). Never throws. */
export async function postFrame(request: RelayRequest, room: string, presenter: string, jpeg: Blob): Promise<boolean> {
  try {
    const response = await request(framePath(room, presenter), {
      method: 'POST',
      headers: { 'Content-Type': 'image/jpeg' },
      body: jpeg,
    });
    void response.body?.cancel().catch(() => undefined);
    return response.ok;
  } catch {
    return false;
  }
}

/** The picture's tag without reading its body: the server's, else the older server's header. */
export function frameHeaderTag(response: Response): string | null {
  return response.headers.get('X-Brisel-Frame') ?? response.headers.get('X-MIVO-Frame');
}

function isJpeg(bytes: Uint8Array): boolean {
  return bytes.length >= 3 && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff;
}

/**
 * The latest picture of a presenter, or null when there is none, the request failed, the body
 * is not a JPEG, or its tag is `shownTag` (then the body is not even read).
 */
export async function fetchFrame(
  request: RelayRequest,
  room: string,
  presenter: string,
  shownTag: string | null,
  now: () => number = Date.now,
): Promise<RelayedFrame | null> {
  try {
    const response = await request(`${framePath(room, presenter)}?t=${now()}`);
    const headerTag = frameHeaderTag(response);
    if (response.status === 204 || !response.ok || (headerTag !== null && headerTag === shownTag)) {
      void response.body?.cancel().catch(() => undefined);
      return null;
    }
    const bytes = new Uint8Array(await response.arrayBuffer());
    if (!isJpeg(bytes)) return null;
    const tag = headerTag ?? `${now()}:${bytes.length}`;
    if (tag === shownTag) return null;
    return { jpeg: new Blob([bytes], { type: 'image/jpeg' }), tag };
  } catch {
    return null;
  }
}
