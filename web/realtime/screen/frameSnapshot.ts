// Snapshots of the captured screen for the frame relay: one picture of the video track,
// scaled to the preset's width and encoded as JPEG at its quality.
import { type JpegEncoder, workerJpegEncoder } from './jpegEncoder';
import { relayPictureSize, screenPreset } from './presets';

/** Takes the relay's pictures; the presenter loop asks for one at a time. */
export interface FrameSource {
  /** A JPEG of the stream's current picture, or null when none can be taken yet. */
  snapshot(stream: MediaStream, quality: string): Promise<Blob | null>;
  dispose(): void;
}

/** The part of the ImageCapture API used here (not every webview has it). */
interface FrameGrabber {
  grabFrame(): Promise<ImageBitmap>;
}
type FrameGrabberClass = new (track: MediaStreamTrack) => FrameGrabber;

/** The drawing surface the pictures are scaled on; a canvas in the page. */
export interface SnapshotCanvas {
  width: number;
  height: number;
  getContext(kind: '2d'): Pick<CanvasRenderingContext2D, 'drawImage'> | null;
  toBlob(done: (blob: Blob | null) => void, type: string, quality: number): void;
}

export interface CanvasFrameSourceOptions {
  /** ImageCapture when the webview has it; tests pass a fake or undefined. */
  readonly grabberClass?: FrameGrabberClass | undefined;
  readonly createCanvas?: () => SnapshotCanvas;
  readonly createVideo?: () => HTMLVideoElement;
  /** Encodes off the main thread; a worker where the webview has one. Null: on the page. */
  readonly createEncoder?: () => JpegEncoder | null;
  /** A picture of the hidden video to hand to the encoder. */
  readonly videoBitmap?: (video: HTMLVideoElement) => Promise<ImageBitmap>;
}

const HAVE_CURRENT_DATA = 2;

/** Empty answers in a row (about 30 ms apart) before a track's worker path is given up. */
export const TRACK_FRAMES_PATIENCE = 60;

function pageGrabberClass(): FrameGrabberClass | undefined {
  const found = (globalThis as unknown as { ImageCapture?: FrameGrabberClass }).ImageCapture;
  return typeof found === 'function' ? found : undefined;
}

export class CanvasFrameSource implements FrameSource {
  private readonly grabberClass: FrameGrabberClass | undefined;
  private readonly createCanvas: () => SnapshotCanvas;
  private readonly createVideo: () => HTMLVideoElement;
  private readonly createEncoder: () => JpegEncoder | null;
  private readonly videoBitmap: (video: HTMLVideoElement) => Promise<ImageBitmap>;
  private encoder: JpegEncoder | null | undefined;
  // One ImageCapture per track: a new one for every grab fails now and then.
  private readonly grabbers = new WeakMap<MediaStreamTrack, FrameGrabber>();
  /** Tracks whose frames never reached the worker: they take the other paths. */
  private readonly frameless = new WeakSet<MediaStreamTrack>();
  private readonly emptyAnswers = new WeakMap<MediaStreamTrack, number>();
  private canvas: SnapshotCanvas | null = null;
  private video: HTMLVideoElement | null = null;
  private videoStream: MediaStream | null = null;

  constructor(options: CanvasFrameSourceOptions = {}) {
    this.grabberClass = 'grabberClass' in options ? options.grabberClass : pageGrabberClass();
    this.createCanvas = options.createCanvas ?? (() => document.createElement('canvas'));
    this.createVideo = options.createVideo ?? (() => document.createElement('video'));
    this.createEncoder = options.createEncoder ?? workerJpegEncoder;
    this.videoBitmap = options.videoBitmap ?? ((video) => createImageBitmap(video));
  }

  async snapshot(stream: MediaStream, quality: string): Promise<Blob | null> {
    const track = stream.getVideoTracks().find((t) => t.readyState === 'live');
    if (!track) return null;
    const preset = screenPreset(quality);
    const fromWorker = await this.workerPicture(track, preset.relayWidth, preset.relayJpegQuality);
    if (fromWorker !== undefined) return fromWorker;
    const bitmap = await this.grab(track);
    if (bitmap) {
      const size = relayPictureSize(preset.relayWidth, bitmap.width, bitmap.height);
      const encoder = this.offThread();
      // The encoder owns the bitmap from here on.
      if (encoder) return encoder.encode(bitmap, size.width, size.height, preset.relayJpegQuality);
      try {
        return await this.encode(bitmap, bitmap.width, bitmap.height, preset.relayWidth, preset.relayJpegQuality);
      } finally {
        bitmap.close();
      }
    }
    const video = this.playing(stream);
    // Only once the hidden picture has a current frame and a known size.
    if (video.readyState < HAVE_CURRENT_DATA || video.videoWidth <= 0 || video.videoHeight <= 0) return null;
    const encoder = this.offThread();
    if (encoder) {
      const size = relayPictureSize(preset.relayWidth, video.videoWidth, video.videoHeight);
      let frame: ImageBitmap;
      try {
        frame = await this.videoBitmap(video);
      } catch {
        return null;
      }
      return encoder.encode(frame, size.width, size.height, preset.relayJpegQuality);
    }
    return this.encode(video, video.videoWidth, video.videoHeight, preset.relayWidth, preset.relayJpegQuality);
  }

  /**
   * The newest frame straight from the track inside the worker, where the webview allows it;
   * undefined when this path is not available (or never delivered) for the track.
   */
  private async workerPicture(track: MediaStreamTrack, maxWidth: number, quality: number): Promise<Blob | null | undefined> {
    const encoder = this.offThread();
    if (!encoder || this.frameless.has(track) || !encoder.attach(track)) return undefined;
    const picture = await encoder.trackPicture(track, maxWidth, quality);
    if (picture) {
      this.emptyAnswers.delete(track);
      return picture;
    }
    const empty = (this.emptyAnswers.get(track) ?? 0) + 1;
    this.emptyAnswers.set(track, empty);
    if (empty < TRACK_FRAMES_PATIENCE && !encoder.broken) return null;
    this.frameless.add(track);
    return undefined;
  }

  /** The worker encoder while it works; after a failure the page encodes. */
  private offThread(): JpegEncoder | null {
    if (this.encoder === undefined) this.encoder = this.createEncoder();
    if (this.encoder?.broken) this.encoder = null;
    return this.encoder;
  }

  dispose(): void {
    this.stopVideo();
    this.canvas = null;
    this.encoder?.dispose();
    this.encoder = undefined;
  }

  private async grab(track: MediaStreamTrack): Promise<ImageBitmap | null> {
    if (!this.grabberClass) return null;
    try {
      let grabber = this.grabbers.get(track);
      if (!grabber) {
        grabber = new this.grabberClass(track);
        this.grabbers.set(track, grabber);
      }
      return await grabber.grabFrame();
    } catch {
      return null; // the hidden picture takes over for this snapshot
    }
  }

  private playing(stream: MediaStream): HTMLVideoElement {
    if (this.video && this.videoStream === stream) return this.video;
    this.stopVideo();
    const video = this.createVideo();
    video.muted = true;
    video.playsInline = true;
    video.srcObject = stream;
    void video.play()?.catch(() => undefined);
    this.video = video;
    this.videoStream = stream;
    return video;
  }

  private stopVideo(): void {
    if (!this.video) return;
    this.video.pause();
    this.video.srcObject = null;
    this.video = null;
    this.videoStream = null;
  }

  private encode(source: CanvasImageSource, sourceWidth: number, sourceHeight: number, maxWidth: number, jpegQuality: number): Promise<Blob | null> {
    if (sourceWidth <= 0 || sourceHeight <= 0) return Promise.resolve(null);
    const { width, height } = relayPictureSize(maxWidth, sourceWidth, sourceHeight);
    this.canvas ??= this.createCanvas();
    const canvas = this.canvas;
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    const context = canvas.getContext('2d');
    if (!context) return Promise.resolve(null);
    context.drawImage(source, 0, 0, width, height);
    return new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', jpegQuality));
  }
}
