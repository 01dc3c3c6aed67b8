// Our own WAV reader, for files the platform's decoder refuses: walks the RIFF chunks and turns
// 8-, 16- and 32-bit integer and 32-bit float samples into floats.

export interface DecodedWav {
  readonly sampleRate: number;
  /** One array of samples per channel. */
  readonly channels: Float32Array<ArrayBuffer>[];
}

function text4(view: DataView, offset: number): string {
  return String.fromCharCode(view.getUint8(offset), view.getUint8(offset + 1), view.getUint8(offset + 2), view.getUint8(offset + 3));
}

function sampleReader(view: DataView, formatTag: number, bits: number): (offset: number) => number {
  if (formatTag === 3 && bits === 32) return (offset) => view.getFloat32(offset, true);
  if (bits === 16) return (offset) => view.getInt16(offset, true) / 32768;
  if (bits === 32) return (offset) => view.getInt32(offset, true) / 2147483648;
  if (bits === 8) return (offset) => (view.getUint8(offset) - 128) / 128;
  return () => 0;
}

/** The file's samples, or null when it is no WAV we can read. */
export function decodeWav(bytes: ArrayBuffer): DecodedWav | null {
  try {
    const view = new DataView(bytes);
    if (view.byteLength < 44 || text4(view, 0) !== 'RIFF' || text4(view, 8) !== 'WAVE') return null;
    let format: { tag: number; channels: number; sampleRate: number; bits: number } | null = null;
    let data: { start: number; length: number } | null = null;
    let offset = 12;
    while (offset + 8 <= view.byteLength) {
      const id = text4(view, offset);
      const size = view.getUint32(offset + 4, true);
      const start = offset + 8;
      if (id === 'fmt ') {
        format = {
          tag: view.getUint16(start, true),
          channels: view.getUint16(start + 2, true),
          sampleRate: view.getUint32(start + 4, true),
          bits: view.getUint16(start + 14, true),
        };
      } else if (id === 'data') {
        data = { start, length: Math.min(size, view.byteLength - start) };
      }
      offset = start + size + (size % 2);
    }
    if (!format || !data || format.channels < 1) return null;
    const frameBytes = (format.channels * format.bits) / 8;
    const frames = frameBytes > 0 ? Math.floor(data.length / frameBytes) : 0;
    if (frames === 0) return null;
    const read = sampleReader(view, format.tag, format.bits);
    const sampleBytes = format.bits / 8;
    const channels = Array.from({ length: format.channels }, () => new Float32Array(frames));
    for (let frame = 0; frame < frames; frame++) {
      for (let channel = 0; channel < format.channels; channel++) {
        channels[channel]![frame] = read(data.start + (frame * format.channels + channel) * sampleBytes);
      }
    }
    return { sampleRate: format.sampleRate, channels };
  } catch {
    return null;
  }
}
