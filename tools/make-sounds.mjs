#!/usr/bin/env node
// Synthesizes Brisel's own sound files (16-bit mono WAV): the two ringtones, whose rings fall on
// the hit times of the ring patterns the client pulses and falls back to, and the soft ping of
// the error alert and the update-ready sound. Deterministic: the same run writes the same bytes.
//   node tools/make-sounds.mjs [OUT_DIR]   (default web/public/sounds)
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';

const RATE = 16000;
const outDir = process.argv[2] ?? path.join(path.dirname(new URL(import.meta.url).pathname), '..', 'web', 'public', 'sounds');

// Hit times in seconds from the start of a ring cycle, and each hit's strength.
const PATTERN_A = { hits: [[0.21, 1], [0.63, 0.9], [2.275, 1], [2.695, 0.9], [4.34, 1], [4.76, 0.9]], clip: 6.3855 };
const PATTERN_B = {
  hits: [[0.718, 0.7], [1.018, 0.9], [1.337, 1], [1.656, 0.88], [4.101, 0.7], [4.401, 0.9], [4.72, 1], [5.039, 0.88]],
  clip: 7.4072,
};

function wav(samples) {
  const bytes = Buffer.alloc(44 + samples.length * 2);
  bytes.write('RIFF', 0, 'ascii');
  bytes.writeUInt32LE(36 + samples.length * 2, 4);
  bytes.write('WAVE', 8, 'ascii');
  bytes.write('fmt ', 12, 'ascii');
  bytes.writeUInt32LE(16, 16);
  bytes.writeUInt16LE(1, 20); // integer PCM
  bytes.writeUInt16LE(1, 22); // mono
  bytes.writeUInt32LE(RATE, 24);
  bytes.writeUInt32LE(RATE * 2, 28);
  bytes.writeUInt16LE(2, 32);
  bytes.writeUInt16LE(16, 34);
  bytes.write('data', 36, 'ascii');
  bytes.writeUInt32LE(samples.length * 2, 40);
  samples.forEach((value, i) => bytes.writeInt16LE(Math.round(Math.max(-1, Math.min(1, value)) * 32767), 44 + i * 2));
  return bytes;
}

/** Adds a tone made of partials [frequency, level] with a short attack and an exponential fade. */
function addTone(out, start, length, partials, level, attack, fade, tremolo = 0) {
  const first = Math.floor(start * RATE);
  const count = Math.floor(length * RATE);
  for (let i = 0; i < count && first + i < out.length; i++) {
    const t = i / RATE;
    const rise = Math.min(1, t / attack);
    const tail = Math.max(0, (t - (length - fade)) / fade);
    const envelope = rise * (1 - tail * tail) * (tremolo > 0 ? 0.75 + 0.25 * Math.sin(2 * Math.PI * tremolo * t) : 1);
    let value = 0;
    for (const [frequency, partLevel] of partials) value += partLevel * Math.sin(2 * Math.PI * frequency * t);
    out[first + i] += value * envelope * level;
  }
}

// Pattern A: a desk phone's double ring, each ring a warbling pair of tones.
function phone() {
  const out = new Float64Array(Math.round(PATTERN_A.clip * RATE));
  for (const [at, strength] of PATTERN_A.hits) {
    addTone(out, at, 0.3, [[1250, 0.5], [1660, 0.35], [2500, 0.08]], 0.5 * strength, 0.012, 0.12, 20);
  }
  return out;
}

// Pattern B: a handset's chirping melody, four bright blips per phrase.
function handset() {
  const out = new Float64Array(Math.round(PATTERN_B.clip * RATE));
  const notes = [1568, 1760, 2093, 1760];
  PATTERN_B.hits.forEach(([at, strength], index) => {
    const f = notes[index % notes.length];
    addTone(out, at, 0.2, [[f, 0.6], [f * 2, 0.15], [f * 3, 0.05]], 0.55 * strength, 0.008, 0.15);
  });
  return out;
}

// A short, soft two-partial ping that fades in a third of a second.
function ping() {
  const out = new Float64Array(Math.round(0.45 * RATE));
  for (let i = 0; i < out.length; i++) {
    const t = i / RATE;
    const envelope = Math.min(1, t / 0.006) * Math.exp(-t * 11);
    out[i] = envelope * (0.45 * Math.sin(2 * Math.PI * 1318.5 * t) + 0.12 * Math.sin(2 * Math.PI * 2637 * t));
  }
  return out;
}

mkdirSync(outDir, { recursive: true });
for (const [name, samples] of [['mgs-phone.wav', phone()], ['ffvii-phs.wav', handset()], ['mgs-alert.wav', ping()]]) {
  writeFileSync(path.join(outDir, name), wav(Array.from(samples)));
  console.log(`${name}: ${(samples.length / RATE).toFixed(4)} s`);
}
