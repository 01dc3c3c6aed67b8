import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { decodeWav } from './wavDecoder';

const repo = path.resolve(__dirname, '../..');
const shipped = path.join(repo, 'web/public/sounds');
const fresh = mkdtempSync(path.join(tmpdir(), 'brisel-sounds-'));
execFileSync(process.execPath, [path.join(repo, 'tools/make-sounds.mjs'), fresh], { stdio: 'ignore' });
afterAll(() => rmSync(fresh, { recursive: true, force: true }));

function samples(file: string): Float32Array {
  const bytes = readFileSync(path.join(shipped, file));
  const wav = decodeWav(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
  if (!wav) throw new Error(`${file} does not decode`);
  return wav.channels[0]!;
}

/** Root mean square loudness between two times, at 16 kHz. */
function loudness(data: Float32Array, from: number, to: number): number {
  let sum = 0;
  const a = Math.round(from * 16000);
  const b = Math.round(to * 16000);
  for (let i = a; i < b; i++) sum += (data[i] ?? 0) ** 2;
  return Math.sqrt(sum / (b - a));
}

describe('the shipped sound files', () => {
  it.each(['mgs-phone.wav', 'ffvii-phs.wav', 'mgs-alert.wav'])('%s is what tools/make-sounds.mjs makes', (file) => {
    expect(readFileSync(path.join(fresh, file)).equals(readFileSync(path.join(shipped, file)))).toBe(true);
  });

  it.each([
    { file: 'mgs-phone.wav', hits: [0.21, 0.63, 2.275, 2.695, 4.34, 4.76] },
    { file: 'ffvii-phs.wav', hits: [0.718, 1.018, 1.337, 1.656, 4.101, 4.401, 4.72, 5.039] },
  ])('$file rings on the hits of its pattern and is quiet just before each', ({ file, hits }) => {
    const data = samples(file);
    for (const at of hits) {
      expect(loudness(data, at + 0.02, at + 0.1), `ring at ${at}`).toBeGreaterThan(0.1);
      expect(loudness(data, at - 0.08, at - 0.005), `quiet before ${at}`).toBeLessThan(0.01);
    }
  });

  it('the alert is a short ping that fades out', () => {
    const data = samples('mgs-alert.wav');
    expect(data.length).toBe(7200);
    expect(loudness(data, 0, 0.05)).toBeGreaterThan(0.2);
    expect(loudness(data, 0.4, 0.45)).toBeLessThan(0.01);
  });
});
