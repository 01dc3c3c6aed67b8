// The benchmark's page: the app's own frame relay loops (snapshot, scale, JPEG, upload; poll,
// tag, show) driven from the run script, plus the anchor: a bare canvas JPEG of the same frame.
import { PresenterRelay } from '../../../web/realtime/screen/frameRelayPresenter';
import type { RelayRequest } from '../../../web/realtime/screen/frameRelayRequests';
import { ViewerRelay } from '../../../web/realtime/screen/frameRelayViewer';
import { CanvasFrameSource } from '../../../web/realtime/screen/frameSnapshot';
import { displayMediaOptions } from '../../../web/realtime/screen/screenCapture';

function sessionRequest(session: string): RelayRequest {
  return (path, init = {}) => fetch(path, { ...init, headers: { ...((init.headers as Record<string, string>) ?? {}), 'X-Brisel-Session': session } });
}

const presenter = { posts: 0, failed: 0, snapshots: 0, snapshotWallMs: 0 };

/** A wall clock with sub-millisecond steps that both browsers share (their time origins differ). */
const wallNow = () => performance.timeOrigin + performance.now();

/** One presenter cycle: the snapshot asked for and ready, the upload sent and answered, its tag. */
interface CycleMark {
  kind: 'snapshot' | 'post';
  start: number;
  end: number;
  tag?: string;
}
const marks: CycleMark[] = [];
/** When the viewer showed each picture, and how long each of its requests took. */
const shown: { tag: string; at: number }[] = [];
const fetches: { start: number; end: number; status: number }[] = [];
let stream: MediaStream | null = null;
let relay: PresenterRelay | null = null;
let source: CanvasFrameSource | null = null;
let lastPicture: Blob | null = null;

/**
 * `snapshots`: "app" as the app takes them here (the track's frames read and encoded in a
 * worker), "page" the way without a worker (ImageCapture, canvas JPEG on the main thread).
 */
async function present(session: string, room: string, me: string, quality: string, snapshots: 'app' | 'page') {
  stream = await navigator.mediaDevices.getDisplayMedia(displayMediaOptions(quality, false));
  source = snapshots === 'app' ? new CanvasFrameSource() : new CanvasFrameSource({ createEncoder: () => null });
  const inner = source;
  const timed = {
    snapshot: async (s: MediaStream, q: string) => {
      const started = performance.now();
      const markStart = wallNow();
      const picture = await inner.snapshot(s, q);
      marks.push({ kind: 'snapshot', start: markStart, end: wallNow() });
      if (picture) {
        lastPicture = picture;
        presenter.snapshots += 1;
        presenter.snapshotWallMs += performance.now() - started;
      }
      return picture;
    },
    dispose: () => inner.dispose(),
  };
  const request = sessionRequest(session);
  relay = new PresenterRelay({
    request: async (path, init) => {
      const start = wallNow();
      const response = await request(path, init);
      marks.push({ kind: 'post', start, end: wallNow(), tag: response.headers.get('X-Brisel-Frame') ?? '' });
      if (response.ok) presenter.posts += 1;
      return response;
    },
    source: timed,
    onPublishFailed: () => void (presenter.failed += 1),
  });
  relay.update({ room, presenter: me, stream, quality });
  const settings = stream.getVideoTracks()[0]!.getSettings();
  return { width: settings.width, height: settings.height, frameRate: settings.frameRate };
}

function stopPresenting() {
  relay?.stop();
  source?.dispose();
  for (const track of stream?.getTracks() ?? []) track.stop();
  relay = null;
  stream = null;
}

const viewer = { pictures: 0, bytes: 0 };
let viewerRelay: ViewerRelay | null = null;

function view(session: string, room: string, presenterName: string) {
  const request = sessionRequest(session);
  viewerRelay = new ViewerRelay({
    request: async (path, init) => {
      const start = wallNow();
      const response = await request(path, init);
      fetches.push({ start, end: wallNow(), status: response.status });
      return response;
    },
    onPicture: () => {
      if (!viewerRelay?.picture) return;
      viewer.pictures += 1;
      shown.push({ tag: viewerRelay.picture.tag, at: wallNow() });
    },
  });
  viewerRelay.update({ room, presenter: presenterName });
}

function stopViewing() {
  viewerRelay?.stop();
  viewerRelay = null;
}

/**
 * The upload's floor in this browser: the last relayed picture posted back to back with a bare
 * fetch for `ms`; the round trip in ms of each (p50, p90).
 */
async function uploadFloor(session: string, room: string, me: string, ms: number) {
  const picture = lastPicture;
  if (!picture) return null;
  const times: number[] = [];
  const end = performance.now() + ms;
  while (performance.now() < end) {
    const started = performance.now();
    const response = await fetch(`/screen/${room}/${me}`, {
      method: 'POST',
      headers: { 'Content-Type': 'image/jpeg', 'X-Brisel-Session': session },
      body: picture,
    });
    await response.arrayBuffer();
    times.push(performance.now() - started);
  }
  times.sort((a, b) => a - b);
  return { posts: times.length, bytes: picture.size, p50: times[times.length >> 1]!, p90: times[Math.floor(times.length * 0.9)]! };
}

/**
 * The browser's own floor for any request: an empty GET of `/health` back to back for `ms` (the
 * server answers it in well under a tenth of a millisecond); the round trip in ms (p50, p90).
 */
async function requestFloor(ms: number) {
  const times: number[] = [];
  const end = performance.now() + ms;
  while (performance.now() < end) {
    const started = performance.now();
    await (await fetch('/health')).arrayBuffer();
    times.push(performance.now() - started);
  }
  times.sort((a, b) => a - b);
  return { requests: times.length, p50: times[times.length >> 1]!, p90: times[Math.floor(times.length * 0.9)]! };
}

/** The floor: draw the same 1280x720 frame and JPEG it at 0.56, back to back, for `ms`. */
async function anchor(ms: number) {
  const capture = await navigator.mediaDevices.getDisplayMedia(displayMediaOptions('720p', false));
  const video = document.createElement('video');
  video.muted = true;
  video.srcObject = capture;
  await video.play();
  while (video.readyState < 2 || video.videoWidth === 0) await new Promise((r) => setTimeout(r, 10));
  const canvas = document.createElement('canvas');
  canvas.width = video.videoWidth;
  canvas.height = video.videoHeight;
  const context = canvas.getContext('2d')!;
  let pictures = 0;
  let wallMs = 0;
  const end = performance.now() + ms;
  while (performance.now() < end) {
    const started = performance.now();
    context.drawImage(video, 0, 0, canvas.width, canvas.height);
    await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.56));
    wallMs += performance.now() - started;
    pictures += 1;
  }
  for (const track of capture.getTracks()) track.stop();
  return { pictures, wallMs, width: canvas.width, height: canvas.height };
}

Object.assign(window, {
  bench: { present, stopPresenting, view, stopViewing, anchor, uploadFloor, requestFloor, presenter: () => ({ ...presenter }), viewer: () => ({ ...viewer }),
    /** The timestamps collected so far (wall clock ms), emptied by each call. */
    takeMarks: () => ({ marks: marks.splice(0), shown: shown.splice(0), fetches: fetches.splice(0) }),
  },
});

