import { decodeWav } from './wavDecoder';

/** What playing a sound gives back: how to stop it, and its length in seconds (0: it could not play). */
export interface PlayingSound {
  readonly stop: () => void;
  readonly duration: number;
}

const SILENT: PlayingSound = { stop: () => undefined, duration: 0 };

export interface SoundPlatform {
  /** A new audio context, or null where the page has none. */
  createContext(): AudioContext | null;
  fetchBytes(url: string): Promise<ArrayBuffer>;
}

export function pageSoundPlatform(): SoundPlatform {
  return {
    createContext: () => (typeof AudioContext === 'undefined' ? null : new AudioContext()),
    fetchBytes: async (url) => {
      const response = await fetch(url);
      if (!response.ok) throw new Error(`${url}: ${response.status}`);
      return response.arrayBuffer();
    },
  };
}

/**
 * The window's sounds: one shared audio context (made on first use, made anew when closed,
 * resumed when suspended) and each address fetched and decoded once.
 */
export class SoundPlayer {
  private shared: AudioContext | null = null;
  private readonly decoded = new Map<string, Promise<AudioBuffer | null>>();

  constructor(private readonly platform: SoundPlatform = pageSoundPlatform()) {}

  context(): AudioContext | null {
    try {
      if (!this.shared || this.shared.state === 'closed') this.shared = this.platform.createContext();
      if (this.shared?.state === 'suspended') void this.shared.resume().catch(() => undefined);
      return this.shared;
    } catch {
      return null;
    }
  }

  /** The decoded sound at `url`; the first request does the work, later ones share its result. */
  decode(url: string): Promise<AudioBuffer | null> {
    let result = this.decoded.get(url);
    if (!result) {
      result = this.decodeOnce(url);
      this.decoded.set(url, result);
    }
    return result;
  }

  private async decodeOnce(url: string): Promise<AudioBuffer | null> {
    try {
      const context = this.context();
      if (!context) return null;
      const bytes = await this.platform.fetchBytes(url);
      try {
        const buffer = await context.decodeAudioData(bytes.slice(0));
        if (buffer.length > 0) return buffer;
      } catch {
        // the platform refused it: our own reader may still know the WAV
      }
      const wav = decodeWav(bytes);
      if (!wav) return null;
      const buffer = context.createBuffer(wav.channels.length, wav.channels[0]!.length, wav.sampleRate);
      wav.channels.forEach((samples, channel) => buffer.copyToChannel(samples, channel));
      return buffer;
    } catch {
      return null;
    }
  }

  async play(url: string, gain: number, loop = false): Promise<PlayingSound> {
    const buffer = await this.decode(url);
    const context = this.context();
    if (!context || !buffer) return SILENT;
    if (context.state === 'suspended') void context.resume().catch(() => undefined);
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.loop = loop;
    const volume = context.createGain();
    volume.gain.value = gain;
    source.connect(volume);
    volume.connect(context.destination);
    source.start();
    let stopped = false;
    return {
      duration: buffer.duration,
      stop: () => {
        if (stopped) return;
        stopped = true;
        try {
          source.stop();
          source.disconnect();
          volume.disconnect();
        } catch {
          // already ended
        }
      },
    };
  }
}
