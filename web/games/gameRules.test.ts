import { describe, expect, it } from 'vitest';
import { importList, mergeDropped, readyText } from './droppedProjects';
import { failureText, importFailureText } from './failureText';
import { tileLook } from './gameTile';
import { isTailnetAddress } from '../network/tailscaleSetup';
import { versionText } from './versionText';

describe('tailnet address test', () => {
  it.each([
    ['100.64.0.1', true],
    ['100.127.255.254', true],
    ['100.100.1.2', true],
    ['100.63.0.1', false],
    ['100.128.0.1', false],
    ['10.64.0.1', false],
    ['1000.64.0.1', false],
    ['100', false],
    ['100.x.0.1', false],
    ['', false],
    [undefined, false],
    [null, false],
  ])('%s → %s', (address, expected) => {
    expect(isTailnetAddress(address)).toBe(expected);
  });
});

describe('game tile', () => {
  it.each([
    // "Ab": 65 + 98 = 163; 163 + 45 = 208.
    ['Ab', 'A', 163, 'hsl(163, 62%, 46%)', 'hsl(208, 55%, 28%)'],
    // "zzzz": 4 × 122 = 488 → 128; 173.
    ['zzzz', 'Z', 128, 'hsl(128, 62%, 46%)', 'hsl(173, 55%, 28%)'],
    // "~~~": 3 × 126 = 378 → 18.
    ['~~~', '~', 18, 'hsl(18, 62%, 46%)', 'hsl(63, 55%, 28%)'],
    // "ÿÿ": 2 × 255 = 510 → 150.
    ['ÿÿ', 'Ÿ', 150, 'hsl(150, 62%, 46%)', 'hsl(195, 55%, 28%)'],
    // "Ŧŧ": 358 + 359 = 717 → 357; the second hue wraps: 402 → 42.
    ['Ŧŧ', 'Ŧ', 357, 'hsl(357, 62%, 46%)', 'hsl(42, 55%, 28%)'],
    ['dd', 'D', 200, 'hsl(200, 62%, 46%)', 'hsl(245, 55%, 28%)'],
    ['ww\u0001', 'W', 239, 'hsl(239, 62%, 46%)', 'hsl(284, 55%, 28%)'],
    ['xyz', 'X', 3, 'hsl(3, 62%, 46%)', 'hsl(48, 55%, 28%)'],
    ['qqq', 'Q', 339, 'hsl(339, 62%, 46%)', 'hsl(24, 55%, 28%)'],
  ])('%s', (name, letter, hue, from, to) => {
    expect(tileLook(name)).toEqual({ letter, hue, from, to });
  });
});

describe('version text', () => {
  it.each([
    ['0123456789abcdef', 'v01234567'],
    ['1.2', 'v1.2'],
    ['', 'v?'],
    [undefined, 'v?'],
  ])('%s → %s', (version, expected) => {
    expect(versionText(version)).toBe(expected);
  });
});

describe('dropped projects', () => {
  const a = { name: 'A', engine: 'Godot', path: '/p/a' };
  const b = { name: 'B', engine: 'Unity', path: '/p/b' };
  const c = { name: 'C', engine: 'Unreal', path: '/p/c' };

  it('puts new projects at the front and replaces a known folder in place', () => {
    const first = mergeDropped([], [a]);
    const second = mergeDropped(first, [b]);
    expect(second.map((p) => p.path)).toEqual(['/p/b', '/p/a']);
    const renamed = { ...a, name: 'A2' };
    expect(mergeDropped(second, [renamed])).toEqual([b, renamed]);
  });

  it('lists a dropped project that the scan also found once, in the dropped part', () => {
    expect(importList([b], [a, b, c]).map((p) => p.path)).toEqual(['/p/b', '/p/a', '/p/c']);
  });

  it.each([
    [1, 'Ready to import 1 game project'],
    [2, 'Ready to import 2 game projects'],
  ])('ready text for %d', (count, text) => {
    expect(readyText(count)).toBe(text);
  });
});

describe('import failure text', () => {
  it.each([
    [new Error('Project NOT FOUND'), "Game doesn't exist"],
    ["Game doesn't exist", "Game doesn't exist"],
    ['The game doesn’t exist any more', "Game doesn't exist"],
    ['It doesnt exist', "Game doesn't exist"],
    [new Error('Bad Project Folder'), "Game doesn't exist"],
    ['No release ZIPs found. Export the game first, then import again.', 'No release ZIPs found. Export the game first, then import again.'],
    [new Error('Upload failed (500)'), 'Upload failed (500)'],
    ["doesn`t exist", "doesn`t exist"],
    ['', "Game doesn't exist"],
    [undefined, "Game doesn't exist"],
    [{ message: 'not an error object' }, "Game doesn't exist"],
  ])('%s', (reason, expected) => {
    expect(importFailureText(reason)).toBe(expected);
  });

  it('reads plain strings and error objects alike', () => {
    expect(failureText('plain')).toBe('plain');
    expect(failureText(new Error('boxed'))).toBe('boxed');
    expect(failureText(42)).toBe('');
  });
});
