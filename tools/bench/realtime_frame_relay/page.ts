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
let stream: MediaStream | null = null;
let relay: PresenterRelay | null = null;
let source: CanvasFrameSource | null = null;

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
      const picture = await inner.snapshot(s, q);
      if (picture) {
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
      const response = await request(path, init);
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
  viewerRelay = new ViewerRelay({
    request: sessionRequest(session),
    onPicture: () => {
      if (viewerRelay?.picture) viewer.pictures += 1;
    },
  });
  viewerRelay.update({ room, presenter: presenterName });
}

function stopViewing() {
  viewerRelay?.stop();
  viewerRelay = null;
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
  bench: { present, stopPresenting, view, stopViewing, anchor, presenter: () => ({ ...presenter }), viewer: () => ({ ...viewer }) },
});

