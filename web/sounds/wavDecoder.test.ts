import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import { decodeWav } from './wavDecoder';

interface Chunk {
  id: string;
  body: number[];
  /** Declared size, when it should differ from the body's length (truncated files). */
  size?: number;
}

/** A RIFF/WAVE file from chunks; odd chunks get their pad byte unless told otherwise. */
function riff(chunks: Chunk[], pad = true): ArrayBuffer {
  const bytes: number[] = [...'RIFF'].map((c) => c.charCodeAt(0));
  bytes.push(0, 0, 0, 0, ...[...'WAVE'].map((c) => c.charCodeAt(0)));
  for (const chunk of chunks) {
    const size = chunk.size ?? chunk.body.length;
    bytes.push(...[...chunk.id].map((c) => c.charCodeAt(0)), size & 255, (size >> 8) & 255, (size >> 16) & 255, (size >>> 24) & 255, ...chunk.body);
    if (pad && chunk.body.length % 2 === 1) bytes.push(0);
  }
  return new Uint8Array(bytes).buffer;
}

const le16 = (v: number) => [v & 255, (v >> 8) & 255];
const le32 = (v: number) => [v & 255, (v >> 8) & 255, (v >> 16) & 255, (v >>> 24) & 255];

function fmt(tag: number, channels: number, rate: number, bits: number): Chunk {
  return { id: 'fmt ', body: [...le16(tag), ...le16(channels), ...le32(rate), ...le32((rate * channels * bits) / 8), ...le16((channels * bits) / 8), ...le16(bits)] };
}

function f32(v: number): number[] {
  const b = new Uint8Array(4);
  new DataView(b.buffer).setFloat32(0, v, true);
  return [...b];
}

const channelsOf = (bytes: ArrayBuffer) => decodeWav(bytes)?.channels.map((c) => Array.from(c));

describe('our WAV reader', () => {
  it.each([
    { name: '8-bit unsigned', file: riff([fmt(1, 1, 8000, 8), { id: 'data', body: [0, 128, 255, 192] }]), rate: 8000, want: [[-1, 0, 0.9921875, 0.5]] },
    {
      name: '16-bit signed, stereo interleaved',
      file: riff([fmt(1, 2, 22050, 16), { id: 'data', body: [...le16(0x8000), ...le16(0x4000), ...le16(0x7fff), ...le16(0xc000)] }]),
      rate: 22050,
      want: [
        [-1, 0.999969482421875],
        [0.5, -0.5],
      ],
    },
    { name: '32-bit signed', file: riff([fmt(1, 1, 48000, 32), { id: 'data', body: [...le32(0x40000000), ...le32(0x80000000)] }]), rate: 48000, want: [[0.5, -1]] },
    { name: '32-bit float', file: riff([fmt(3, 1, 44100, 32), { id: 'data', body: [...f32(0.25), ...f32(-0.75)] }]), rate: 44100, want: [[0.25, -0.75]] },
    { name: '24-bit reads as silence', file: riff([fmt(1, 1, 8000, 24), { id: 'data', body: [1, 2, 3, 4, 5, 6] }]), rate: 8000, want: [[0, 0]] },
    {
      name: 'an odd-sized chunk is skipped with its pad byte',
      file: riff([fmt(1, 1, 8000, 8), { id: 'LIST', body: [1, 2, 3] }, { id: 'data', body: [0, 255] }]),
      rate: 8000,
      want: [[-1, 0.9921875]],
    },
    {
      name: 'a data chunk longer than the file is cut at the end, partial frames dropped',
      file: riff([fmt(1, 1, 8000, 16), { id: 'data', body: [...le16(0x4000), ...le16(0xc000), 7], size: 1000 }], false),
      rate: 8000,
      want: [[0.5, -0.5]],
    },
    {
      name: 'data before fmt',
      file: riff([{ id: 'data', body: [64, 64] }, fmt(1, 1, 11025, 8)]),
      rate: 11025,
      want: [[-0.5, -0.5]],
    },
  ])('$name', ({ file, rate, want }) => {
    expect(decodeWav(file)?.sampleRate).toBe(rate);
    expect(channelsOf(file)).toEqual(want);
  });

  it.each([
    { name: 'shorter than 44 bytes', file: new Uint8Array(43).buffer },
    { name: 'not RIFF', file: (() => { const b = new Uint8Array(riff([fmt(1, 1, 8000, 8), { id: 'data', body: [1, 2, 3, 4] }])); b[0] = 88; return b.buffer; })() },
    { name: 'not WAVE', file: (() => { const b = new Uint8Array(riff([fmt(1, 1, 8000, 8), { id: 'data', body: [1, 2, 3, 4] }])); b[8] = 88; return b.buffer; })() },
    { name: 'no fmt chunk', file: riff([{ id: 'LIST', body: new Array(20).fill(0) }, { id: 'data', body: [1, 2, 3, 4] }]) },
    { name: 'no data chunk', file: riff([fmt(1, 1, 8000, 8), { id: 'LIST', body: [1, 2, 3, 4, 5, 6, 7, 8] }]) },
    { name: 'zero channels', file: riff([fmt(1, 0, 8000, 8), { id: 'data', body: [1, 2, 3, 4] }]) },
    { name: 'zero frames', file: riff([fmt(1, 2, 8000, 16), { id: 'data', body: [1, 2] }, { id: 'LIST', body: [0, 0, 0, 0] }]) },
    { name: 'fmt cut off by the end of the file', file: riff([{ id: 'data', body: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12] }, { id: 'fmt ', body: [1, 0, 1, 0], size: 16 }], false) },
  ])('gives nothing for $name', ({ file }) => {
    expect(decodeWav(file)).toBeNull();
  });

  it.each([
    { file: 'mgs-phone.wav', frames: 102168 },
    { file: 'ffvii-phs.wav', frames: 118515 },
    { file: 'mgs-alert.wav', frames: 7200 },
  ])('reads our own $file', ({ file, frames }) => {
    const bytes = readFileSync(path.join(__dirname, '../public/sounds', file));
    const wav = decodeWav(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
    expect(wav?.sampleRate).toBe(16000);
    expect(wav?.channels.length).toBe(1);
    expect(wav?.channels[0]?.length).toBe(frames);
  });
});
