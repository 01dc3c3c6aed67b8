// The "Mic" and "Incoming" meters: the loudness of a stream's audio, read from an analyser once
// per display frame and smoothed so that the bar rises fast and falls slowly.

export const ANALYSER_WINDOW = 512;

/** Raw level 0..1 of one window of time-domain samples given as bytes (128 is silence). */
export function rawLevel(samples: ArrayLike<number>): number {
  if (samples.length === 0) return 0;
  let sum = 0;
  for (let i = 0; i < samples.length; i++) {
    const value = ((samples[i] ?? 128) - 128) / 128;
    sum += value * value;
  }
  const rms = Math.sqrt(sum / samples.length);
  return Math.min(1, Math.sqrt(Math.max(0, rms - 0.01)) * 4.2);
}

/** The shown level after one more frame: quick to rise, slow to fall. */
export function smoothLevel(shown: number, raw: number): number {
  return raw > shown ? shown * 0.35 + raw * 0.65 : shown * 0.8 + raw * 0.2;
}

/** The bar's width in percent. */
export function meterPercent(shown: number): number {
  return Math.round(shown * 100);
}

/** What the meter needs of the page; the real ones come from an AudioContext and the frame clock. */
export interface MeterPlatform {
  createAnalyser(stream: MediaStream): { read(samples: Uint8Array<ArrayBuffer>): void; close(): void };
  requestFrame(callback: () => void): number;
  cancelFrame(handle: number): void;
}

export function pageMeterPlatform(): MeterPlatform {
  return {
    createAnalyser(stream) {
      const context = new AudioContext();
      const source = context.createMediaStreamSource(stream);
      const analyser = context.createAnalyser();
      analyser.fftSize = ANALYSER_WINDOW;
      source.connect(analyser);
      return {
        read: (samples) => analyser.getByteTimeDomainData(samples),
        close: () => {
          source.disconnect();
          void context.close().catch(() => undefined);
        },
      };
    },
    requestFrame: (callback) => requestAnimationFrame(callback),
    cancelFrame: (handle) => cancelAnimationFrame(handle),
  };
}

/** Runs the analyser of one stream on every display frame and reports the shown level. */
export class LevelMeter {
  private shown = 0;
  private frame: number | null = null;
  private analyser: ReturnType<MeterPlatform['createAnalyser']> | null = null;
  private readonly samples: Uint8Array<ArrayBuffer> = new Uint8Array(ANALYSER_WINDOW);

  constructor(
    private readonly onLevel: (shown: number) => void,
    private readonly platform: MeterPlatform = pageMeterPlatform(),
  ) {}

  get level(): number {
    return this.shown;
  }

  /** Starts metering a stream with audio tracks; any other stream (or none) stops the meter. */
  start(stream: MediaStream | null): void {
    this.stop();
    if (!stream || stream.getAudioTracks().length === 0) return;
    try {
      this.analyser = this.platform.createAnalyser(stream);
    } catch (error) {
      console.warn('[voice] the level meter could not start', error);
      return;
    }
    this.frame = this.platform.requestFrame(this.tick);
  }

  stop(): void {
    if (this.frame !== null) this.platform.cancelFrame(this.frame);
    this.frame = null;
    this.analyser?.close();
    this.analyser = null;
    if (this.shown !== 0) {
      this.shown = 0;
      this.onLevel(0);
    }
  }

  private readonly tick = (): void => {
    if (!this.analyser) return;
    this.analyser.read(this.samples);
    this.shown = smoothLevel(this.shown, rawLevel(this.samples));
    this.onLevel(this.shown);
    // The listener may have stopped the meter.
    if (this.analyser) this.frame = this.platform.requestFrame(this.tick);
  };
}
