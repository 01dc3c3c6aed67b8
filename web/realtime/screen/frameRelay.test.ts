import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { LoopbackServer } from '../../testing/loopbackServer';
import { CanvasFrameSource, type SnapshotCanvas } from './frameSnapshot';
import { WorkerJpegEncoder } from './jpegEncoder';
import { fetchFrame, postFrame, type RelayRequest } from './frameRelayRequests';
import { serverRelayRequest } from './serverRelayRequest';
import { relayPictureSize, screenPreset } from './presets';
import { asStream, FakeStream, FakeTrack } from './screenFakes';

const JPEG = Buffer.from([0xff, 0xd8, 0xff, 0xdb, 0, 1, 2, 3, 4, 5]);
const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

describe('presets and scaling', () => {
  it.each([
    ['1080p', 1920, 1080, 4_000_000, 1440, 0.52],
    ['720p', 1280, 720, 2_500_000, 1280, 0.56],
    ['480p', 854, 480, 1_200_000, 854, 0.58],
    ['4k', 1920, 1080, 4_000_000, 1280, 0.56],
  ])('%s: capture %ix%i, cap %i, relay width %i at JPEG %f', (quality, w, h, cap, relayWidth, jpeg) => {
    expect(screenPreset(quality)).toEqual({ captureWidth: w, captureHeight: h, videoBitrateCap: cap, relayWidth, relayJpegQuality: jpeg });
  });

  it.each([
    [1440, 1920, 1080, 1440, 810],
    [1280, 1920, 1080, 1280, 720],
    [854, 1920, 1080, 854, 480],
    [854, 1280, 720, 854, 480],
    [1440, 1280, 720, 1280, 720],
    [1440, 2560, 1080, 1440, 608], // 607.5 rounds up
    [854, 1366, 768, 854, 480], // 480.1 rounds down
    [1280, 640, 480, 640, 480],
  ])('cap %i on a %ix%i source gives %ix%i', (cap, sw, sh, w, h) => {
    expect(relayPictureSize(cap, sw, sh)).toEqual({ width: w, height: h });
  });
});

describe('relay requests against a real HTTP server', () => {
  let server: LoopbackServer;
  let request: RelayRequest;
  const answers: Array<(res: import('node:http').ServerResponse) => void> = [];
  beforeAll(async () => {
    server = await new LoopbackServer((_seen, res) => {
      const answer = answers.shift();
      if (answer) answer(res);
      else res.writeHead(204).end();
    }).start();
    request = (address, init) => fetch(server.base + address, init);
  });
  afterAll(() => server.stop());

  it('posts the picture as image/jpeg under percent-encoded room and presenter', async () => {
    answers.push((res) => res.writeHead(200).end('{}'));
    const ok = await postFrame(request, 'room/../x y', 'ann+é', new Blob([JPEG], { type: 'image/jpeg' }));
    const seen = server.seen.at(-1)!;
    expect([ok, seen.method, seen.url, seen.headers['content-type'], seen.body.length]).toEqual([true, 'POST', '/screen/room%2F..%2Fx%20y/ann%2B%C3%A9', 'image/jpeg', 10]);
    answers.push((res) => res.writeHead(503).end());
    expect(await postFrame(request, 'r', 'ann', new Blob([JPEG]))).toBe(false);
  });

  it('a refused connection is a failed post, not a throw', async () => {
    const refused: RelayRequest = () => Promise.reject(new TypeError('fetch failed'));
    expect(await postFrame(refused, 'r', 'ann', new Blob([JPEG]))).toBe(false);
    expect(await fetchFrame(refused, 'r', 'bob', null)).toBeNull();
  });

  type Answer = [string, (res: import('node:http').ServerResponse) => void, string | null, string | null];
  const cases: Answer[] = [
    ['the server tag', (res) => res.writeHead(200, { 'X-Brisel-Frame': 'b-1', 'X-MIVO-Frame': 'm-1' }).end(JPEG), null, 'b-1'],
    ['the older header when the first is absent', (res) => res.writeHead(200, { 'X-MIVO-Frame': 'm-9' }).end(JPEG), null, 'm-9'],
    ['a made-up tag of time and size without either', (res) => res.writeHead(200).end(JPEG), null, '1700000000123:10'],
    ['nothing for 204', (res) => res.writeHead(204).end(), null, null],
    ['nothing for a 404', (res) => res.writeHead(404).end(JPEG), null, null],
    ['nothing for a body that is not a JPEG', (res) => res.writeHead(200, { 'X-Brisel-Frame': 'p' }).end(PNG), null, null],
    ['nothing for an empty 200', (res) => res.writeHead(200, { 'X-Brisel-Frame': 'e' }).end(), null, null],
    ['nothing for the tag already on show', (res) => res.writeHead(200, { 'X-Brisel-Frame': 'same' }).end(JPEG), 'same', null],
  ];
  it.each(cases)('a GET answer gives %s', async (_name, answer, shown, tag) => {
    answers.push(answer);
    const frame = await fetchFrame(request, 'r 1', 'bob', shown, () => 1_700_000_000_123);
    expect(server.seen.at(-1)!.url).toBe('/screen/r%201/bob?t=1700000000123');
    expect(frame?.tag ?? null).toBe(tag);
    if (frame) expect([frame.jpeg.type, frame.jpeg.size]).toEqual(['image/jpeg', 10]);
  });
});

/** A canvas that records what was drawn and how it was encoded. */
function recordingCanvas() {
  const log: { drawn: unknown[][]; encoded: [string, number][]; sizes: [number, number][] } = { drawn: [], encoded: [], sizes: [] };
  const canvas: SnapshotCanvas = {
    width: 300,
    height: 150,
    getContext: () => ({ drawImage: (...args: unknown[]) => void log.drawn.push(args) }) as unknown as Pick<CanvasRenderingContext2D, 'drawImage'>,
    toBlob: (done, type, quality) => {
      log.sizes.push([canvas.width, canvas.height]);
      log.encoded.push([type, quality]);
      done(new Blob([JPEG], { type }));
    },
  };
  return { canvas, log, created: vi.fn(() => canvas) };
}

function bitmap(width: number, height: number) {
  return { width, height, close: vi.fn() } as unknown as ImageBitmap & { close: ReturnType<typeof vi.fn> };
}

describe('snapshots', () => {
  it('grab from the track with one ImageCapture per track, scaled and encoded at the preset', async () => {
    const made: MediaStreamTrack[] = [];
    const frames = [bitmap(1920, 1080), bitmap(1920, 1080), bitmap(1280, 720)];
    class Grabber {
      constructor(track: MediaStreamTrack) {
        made.push(track);
      }
      grabFrame = async () => frames.shift()!;
    }
    const { canvas, log, created } = recordingCanvas();
    const source = new CanvasFrameSource({ grabberClass: Grabber, createCanvas: created });
    const track = new FakeTrack('video');
    const stream = asStream(new FakeStream([new FakeTrack('audio'), track]));
    await source.snapshot(stream, '1080p');
    await source.snapshot(stream, '480p');
    await source.snapshot(stream, '720p');
    expect(made).toEqual([track]);
    expect(created).toHaveBeenCalledTimes(1);
    expect(log.sizes).toEqual([
      [1440, 810],
      [854, 480],
      [1280, 720],
    ]);
    expect(log.encoded).toEqual([
      ['image/jpeg', 0.52],
      ['image/jpeg', 0.58],
      ['image/jpeg', 0.56],
    ]);
    expect(canvas.width).toBe(1280);
  });

  it('without ImageCapture uses a hidden muted playing video once it has a frame and a size', async () => {
    const video = { muted: false, playsInline: false, srcObject: null as unknown, readyState: 0, videoWidth: 0, videoHeight: 0, play: vi.fn(async () => undefined), pause: vi.fn() };
    const { log, created } = recordingCanvas();
    const source = new CanvasFrameSource({ grabberClass: undefined, createCanvas: created, createVideo: () => video as unknown as HTMLVideoElement });
    const stream = asStream(new FakeStream([new FakeTrack('video')]));
    expect(await source.snapshot(stream, '720p')).toBeNull();
    expect([video.muted, video.srcObject, video.play.mock.calls.length]).toEqual([true, stream, 1]);
    video.readyState = 2; // a current frame, but no size yet
    expect(await source.snapshot(stream, '720p')).toBeNull();
    Object.assign(video, { videoWidth: 1920, videoHeight: 1200 });
    expect(await source.snapshot(stream, '720p')).not.toBeNull();
    expect(log.sizes).toEqual([[1280, 800]]);
    expect(video.play).toHaveBeenCalledTimes(1);
    source.dispose();
    expect([video.srcObject, video.pause.mock.calls.length]).toEqual([null, 1]);
  });

  it('a failed grab falls back to the video for that picture; an ended track gives nothing', async () => {
    class Failing {
      grabFrame = () => Promise.reject(new DOMException('grab failed', 'InvalidStateError'));
    }
    const video = { muted: false, playsInline: false, srcObject: null as unknown, readyState: 4, videoWidth: 854, videoHeight: 480, play: vi.fn(async () => undefined), pause: vi.fn() };
    const { log, created } = recordingCanvas();
    const source = new CanvasFrameSource({ grabberClass: Failing, createCanvas: created, createVideo: () => video as unknown as HTMLVideoElement });
    const track = new FakeTrack('video');
    const stream = asStream(new FakeStream([track]));
    expect(await source.snapshot(stream, '1080p')).not.toBeNull();
    expect(log.sizes).toEqual([[854, 480]]);
    track.stop();
    expect(await source.snapshot(stream, '1080p')).toBeNull();
  });
});

describe('the relay over the page request wrapper', () => {
  it('asks the wrapper for the current base plus the path', async () => {
    const seen: string[] = [];
    const wrapper = async (address: string) => {
      seen.push(address);
      return new Response(null, { status: 204 });
    };
    const request = serverRelayRequest(wrapper, () => 'http://127.0.0.1:8766');
    await fetchFrame(request, 'r', 'bob', null, () => 5);
    await postFrame(request, 'r', 'ann', new Blob([JPEG]));
    expect(seen).toEqual(['http://127.0.0.1:8766/screen/r/bob?t=5', 'http://127.0.0.1:8766/screen/r/ann']);
  });
});

describe('snapshots encoded off the main thread', () => {
  function recordingEncoder() {
    const calls: [number, number, number, number][] = [];
    const encoder = {
      broken: false,
      attach: vi.fn((_track: MediaStreamTrack) => false),
      trackPicture: vi.fn(async (_track: MediaStreamTrack, _maxWidth: number, _quality: number): Promise<Blob | null> => null),
      encode: vi.fn(async (b: ImageBitmap, w: number, h: number, q: number) => {
        calls.push([b.width, w, h, q]);
        return new Blob([JPEG], { type: 'image/jpeg' });
      }),
      dispose: vi.fn(),
    };
    return { encoder, calls };
  }

  it('hands the grabbed frame or the video picture to the encoder with the preset size and quality', async () => {
    const { encoder, calls } = recordingEncoder();
    class Grabber {
      grabFrame = async () => bitmap(1920, 1080);
    }
    const { log, created } = recordingCanvas();
    const fromTrack = new CanvasFrameSource({ grabberClass: Grabber, createCanvas: created, createEncoder: () => encoder });
    await fromTrack.snapshot(asStream(new FakeStream([new FakeTrack('video')])), '1080p');

    const video = { muted: false, playsInline: false, srcObject: null as unknown, readyState: 4, videoWidth: 1280, videoHeight: 720, play: vi.fn(async () => undefined), pause: vi.fn() };
    const fromVideo = new CanvasFrameSource({
      grabberClass: undefined,
      createCanvas: created,
      createVideo: () => video as unknown as HTMLVideoElement,
      createEncoder: () => encoder,
      videoBitmap: async () => bitmap(1280, 720),
    });
    await fromVideo.snapshot(asStream(new FakeStream([new FakeTrack('video')])), '480p');
    expect(calls).toEqual([
      [1920, 1440, 810, 0.52],
      [1280, 854, 480, 0.58],
    ]);
    expect(log.encoded).toEqual([]);
    fromTrack.dispose();
    expect(encoder.dispose).toHaveBeenCalledTimes(1);
  });

  it('takes the newest frame inside the worker where the track can be attached; gives up on a track that never delivers', async () => {
    const { encoder } = recordingEncoder();
    encoder.attach.mockReturnValue(true);
    const grabs: number[] = [];
    class Grabber {
      grabFrame = async () => {
        grabs.push(1);
        return bitmap(1280, 720);
      };
    }
    const { created } = recordingCanvas();
    const source = new CanvasFrameSource({ grabberClass: Grabber, createCanvas: created, createEncoder: () => encoder });
    const stream = asStream(new FakeStream([new FakeTrack('video')]));
    encoder.trackPicture.mockResolvedValueOnce(new Blob([JPEG]));
    expect((await source.snapshot(stream, '480p'))?.size).toBe(10);
    expect(encoder.trackPicture.mock.calls[0]!.slice(1)).toEqual([854, 0.58]);
    for (let i = 0; i < 59; i++) expect(await source.snapshot(stream, '480p')).toBeNull();
    expect(grabs).toEqual([]);
    await source.snapshot(stream, '480p');
    expect(grabs).toEqual([1]);
  });

  it('after the worker broke, encodes on the page', async () => {
    const { encoder } = recordingEncoder();
    encoder.broken = true;
    class Grabber {
      grabFrame = async () => bitmap(1280, 720);
    }
    const { log, created } = recordingCanvas();
    const source = new CanvasFrameSource({ grabberClass: Grabber, createCanvas: created, createEncoder: () => encoder });
    expect(await source.snapshot(asStream(new FakeStream([new FakeTrack('video')])), '720p')).not.toBeNull();
    expect([encoder.encode.mock.calls.length, log.encoded]).toEqual([0, [['image/jpeg', 0.56]]]);
  });
});

describe('the worker encoder', () => {
  /** A stand-in worker: Node has no OffscreenCanvas; `answer` decides each reply. */
  function fakeWorker(answer: 'reply' | 'silent' | 'error') {
    const worker = {
      onmessage: null as ((event: MessageEvent) => void) | null,
      onerror: null as ((event: ErrorEvent) => void) | null,
      terminated: false,
      sent: [] as unknown[],
      postMessage(message: { id: number; width: number }) {
        this.sent.push(message);
        if (answer === 'reply') queueMicrotask(() => this.onmessage?.({ data: { id: message.id, blob: new Blob([JPEG]) } } as MessageEvent));
        if (answer === 'error') queueMicrotask(() => this.onerror?.({} as ErrorEvent));
      },
      terminate() {
        this.terminated = true;
      },
    };
    return worker;
  }

  it.each([
    ['answers each picture by its id', 'reply', 10, false],
    ['a worker error fails what is pending and marks it broken', 'error', 0, true],
  ] as const)('%s', async (_name, answer, size, broken) => {
    const worker = fakeWorker(answer);
    const encoder = new WorkerJpegEncoder(worker as unknown as Worker);
    const blob = await encoder.encode(bitmap(1280, 720), 854, 480, 0.58);
    expect([blob?.size ?? 0, encoder.broken, worker.terminated]).toEqual([size, broken, broken]);
    expect(worker.sent).toMatchObject([{ id: 1, width: 854, height: 480, quality: 0.58 }]);
  });

  it('a worker that never answers is given up after 3 s, so the relay goes on', async () => {
    vi.useFakeTimers();
    try {
      const encoder = new WorkerJpegEncoder(fakeWorker('silent') as unknown as Worker);
      const pending = encoder.encode(bitmap(1280, 720), 1280, 720, 0.56);
      await vi.advanceTimersByTimeAsync(2999);
      expect(encoder.broken).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect([await pending, encoder.broken]).toEqual([null, true]);
      const after = bitmap(10, 10);
      expect(await encoder.encode(after, 10, 10, 0.5)).toBeNull();
      expect(after.close).toHaveBeenCalled();
    } finally {
      vi.useRealTimers();
    }
  });
});
