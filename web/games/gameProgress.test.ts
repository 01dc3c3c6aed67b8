import { describe, expect, it } from 'vitest';
import { GameProgressStore, progressText } from './gameProgress';

describe('game progress', () => {
  it.each([
    [{ gameId: 'g', phase: 'download', done: 0, total: 1073741824 }, 'Downloading 0.0 of 1024.0 MB (0%)'],
    [{ gameId: 'g', phase: 'download', done: 536870912, total: 1073741824 }, 'Downloading 512.0 of 1024.0 MB (50%)'],
    [{ gameId: 'g', phase: 'download', done: 1073741823, total: 1073741824 }, 'Downloading 1024.0 of 1024.0 MB (99%)'],
    [{ gameId: 'g', phase: 'download', done: 3145728, total: 0 }, 'Downloading 3.0 MB'],
    [{ gameId: 'g', phase: 'unpack', done: 5, total: 9 }, 'Unpacking…'],
  ] as const)('%o → %s', (progress, text) => {
    expect(progressText(progress)).toBe(text);
  });

  it('keeps the latest report per game, ignores malformed ones, and forgets a finished launch', () => {
    const store = new GameProgressStore();
    let changes = 0;
    store.subscribe(() => changes++);
    store.take({ gameId: 'a', phase: 'download', done: 1, total: 4 });
    store.take({ gameId: 'a', phase: 'unpack', done: 0, total: 0 });
    store.take({ gameId: 'b', phase: 'download', done: 2, total: 4 });
    store.take({ gameId: 'c', phase: 'sleeping' });
    store.take('nonsense');
    expect([...store.snapshot().entries()]).toEqual([
      ['a', { gameId: 'a', phase: 'unpack', done: 0, total: 0 }],
      ['b', { gameId: 'b', phase: 'download', done: 2, total: 4 }],
    ]);
    store.clear('a');
    store.clear('missing');
    expect([...store.snapshot().keys()]).toEqual(['b']);
    expect(changes).toBe(4);
  });
});
