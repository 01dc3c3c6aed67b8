import { describe, expect, it } from 'vitest';
import { memoryStore, safeStore } from '../storage/localStore';
import { AVATARS, chooseAvatar, initialAvatar, letterAvatar, storedAvatar } from './avatars';
import { forgetIdentity, loadIdentity, storeSignedIn } from './identity';
import { isValidUserName, normaliseUserName } from './userName';

describe('user names', () => {
  it.each([
    ['  Alice ', 'alice', true],
    ['BOB', 'bob', true],
    ['ab', 'ab', true],
    ['a'.repeat(32), 'a'.repeat(32), true],
    ['a', 'a', false],
    ['a'.repeat(33), 'a'.repeat(33), false],
    ['bob2', 'bob2', false],
    ['jo hn', 'jo hn', false],
    ['émile', 'émile', false],
    ['', '', false],
  ])('%j normalises to %j (valid: %s)', (typed, normal, valid) => {
    expect(normaliseUserName(typed)).toBe(normal);
    expect(isValidUserName(normaliseUserName(typed))).toBe(valid);
  });
});

describe('stored identity', () => {
  it('loads a legacy record, moves it to the current key and drops the password', () => {
    const store = memoryStore({
      'mivo-identity': JSON.stringify({ handle: ' Alice ', name: 'x', role: 'developer', password: 'pw', theme: 3 }),
    });
    const identity = loadIdentity(store);
    expect(identity).toEqual({ handle: 'alice', name: 'alice', role: 'developer', theme: 3 });
    expect(store.data.has('mivo-identity')).toBe(false);
    expect(JSON.parse(store.data.get('brisel-identity')!)).toEqual(identity);
  });

  it('prefers the current key over the legacy one', () => {
    const store = memoryStore({
      'brisel-identity': JSON.stringify({ handle: 'bob', role: 'user' }),
      'mivo-identity': JSON.stringify({ handle: 'carol' }),
    });
    expect(loadIdentity(store)?.handle).toBe('bob');
  });

  it.each([
    ['an invalid handle', JSON.stringify({ handle: 'al1ce' })],
    ['no handle', JSON.stringify({ name: 'alice' })],
    ['a handle that is not text', JSON.stringify({ handle: 42 })],
    ['text that is not JSON', '{handle:'],
    ['JSON that is not an object', '"alice"'],
  ])('treats %s as signed out and leaves the record alone', (_case, text) => {
    const store = memoryStore({ 'brisel-identity': text });
    expect(loadIdentity(store)).toBeNull();
    expect(store.data.get('brisel-identity')).toBe(text);
  });

  it('finds nothing and never throws when storage is unreadable or full', () => {
    const failing = () => {
      throw new DOMException('quota', 'QuotaExceededError');
    };
    const store = safeStore(() => ({ getItem: failing, setItem: failing, removeItem: failing }));
    expect(loadIdentity(store)).toBeNull();
    expect(storeSignedIn(store, 'dana').handle).toBe('dana');
    expect(() => forgetIdentity(store)).not.toThrow();
    expect(loadIdentity(safeStore(() => null))).toBeNull();
  });

  it('signs in without a password and signs out from both keys', () => {
    const store = memoryStore({ 'mivo-identity': '{}' });
    expect(storeSignedIn(store, 'dana')).toEqual({ handle: 'dana', name: 'dana', role: 'user' });
    expect(store.data.has('mivo-identity')).toBe(false);
    store.set('mivo-identity', '{}');
    forgetIdentity(store);
    expect([...store.data.keys()]).toEqual([]);
  });
});

describe('avatars', () => {
  it('offers the three badges with their gradients, lens first', () => {
    expect(AVATARS.map((a) => [a.id, a.label, ...a.colours])).toEqual([
      ['lens', 'Magnifier', '#7dd3fc', '#0891b2', '#1e3a8a'],
      ['chip', 'CPU Chip', '#a7f3d0', '#14b8a6', '#0f172a'],
      ['meter', 'Volt Meter', '#fde68a', '#f97316', '#7f1d1d'],
    ]);
  });

  it.each([
    [{ 'brisel-avatar:ann': 'chip', 'mivo-avatar:ann': 'meter' }, 'chip'],
    [{ 'mivo-avatar:ann': 'meter', 'brisel-avatar': 'chip' }, 'meter'],
    [{ 'brisel-avatar:ann': 'bogus', 'brisel-avatar': 'chip' }, 'chip'],
    [{ 'mivo-avatar': 'meter' }, 'meter'],
  ])('takes the first valid of the four keys (%j -> %s) and moves it to the current keys', (data, expected) => {
    const store = memoryStore(data);
    expect(initialAvatar(store, 'ann')).toBe(expected);
    expect(store.data.get('brisel-avatar:ann')).toBe(expected);
    expect(store.data.get('brisel-avatar')).toBe(expected);
    expect(store.data.has('mivo-avatar:ann') || store.data.has('mivo-avatar')).toBe(false);
  });

  it('shows lens for an unknown stored value and writes nothing', () => {
    const store = memoryStore({ 'brisel-avatar:ann': 'dragon' });
    expect(initialAvatar(store, 'ann')).toBe('lens');
    expect([...store.data]).toEqual([['brisel-avatar:ann', 'dragon']]);
  });

  it('stores a choice per user and as the last choice, removing legacy keys', () => {
    const store = memoryStore({ 'mivo-avatar:ann': 'chip', 'mivo-avatar': 'chip' });
    chooseAvatar(store, 'ann', 'meter');
    expect(Object.fromEntries(store.data)).toEqual({ 'brisel-avatar:ann': 'meter', 'brisel-avatar': 'meter' });
  });

  it('gives the heartbeat the per-user choice before the last one, and nothing when none is stored', () => {
    expect(storedAvatar(memoryStore({ 'brisel-avatar': 'chip', 'brisel-avatar:ann': 'meter' }), 'ann')).toBe('meter');
    expect(storedAvatar(memoryStore({ 'brisel-avatar': 'chip', 'mivo-avatar:ann': 'meter' }), 'ann')).toBe('chip');
    expect(storedAvatar(memoryStore(), 'ann')).toBeNull();
  });

  it.each([
    // a=97 b=98: 195 % 7 = 6
    ['ab', 'A', '#3bc9c0'],
    // b=98: 98 % 7 = 0
    ['b', 'B', '#5b9dff'],
    // z=122 o=111 e=101 -> 334 % 7 = 5
    ['zoe', 'Z', '#e0a93b'],
  ])('letter avatar of %s is %s on %s', (name, letter, colour) => {
    expect(letterAvatar(name)).toEqual({ letter, colour });
  });
});
