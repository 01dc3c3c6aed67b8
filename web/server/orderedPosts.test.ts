import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { OrderedPosts } from './orderedPosts';

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});
afterEach(() => {
  vi.useRealTimers();
});

/** A post whose outcome the test gives; `started` tells whether it has been made. */
function heldPost<T>(log: string[], name: string) {
  let settle: { resolve: (value: T) => void; reject: (error: unknown) => void } | null = null;
  const post = () => {
    log.push(`start ${name}`);
    return new Promise<T>((resolve, reject) => (settle = { resolve, reject }));
  };
  return {
    post,
    resolve: (value: T) => settle!.resolve(value),
    reject: (error: unknown) => settle!.reject(error),
  };
}

describe('ordered posts', () => {
  it('posts to one place start one after another; other places do not wait', async () => {
    const posts = new OrderedPosts(3000);
    const log: string[] = [];
    const first = heldPost<string>(log, 'a1');
    const second = heldPost<string>(log, 'a2');
    const other = heldPost<string>(log, 'b1');
    const outcomes = [posts.run('a', first.post), posts.run('a', second.post), posts.run('b', other.post)];
    // The first to a place starts at once, not a tick later.
    expect(log).toEqual(['start a1', 'start b1']);
    await vi.advanceTimersByTimeAsync(2000);
    expect(log).toEqual(['start a1', 'start b1']);
    first.resolve('one');
    await vi.advanceTimersByTimeAsync(0);
    expect(log).toEqual(['start a1', 'start b1', 'start a2']);
    second.resolve('two');
    other.resolve('three');
    await expect(Promise.all(outcomes)).resolves.toEqual(['one', 'two', 'three']);
    await vi.advanceTimersByTimeAsync(0);
    expect(posts.busyPlaces).toBe(0);
  });

  it('a post that fails, or throws at once, passes its error on and lets the next one go', async () => {
    const posts = new OrderedPosts(3000);
    const log: string[] = [];
    const failing = heldPost<string>(log, 'a1');
    const rejected = posts.run('a', failing.post);
    const thrown = posts.run('a', () => {
      log.push('start a2');
      throw new Error('bad address');
    });
    void posts.run('a', heldPost<string>(log, 'a3').post);
    failing.reject(new TypeError('Failed to fetch'));
    await expect(rejected).rejects.toThrow('Failed to fetch');
    await expect(thrown).rejects.toThrow('bad address');
    await vi.advanceTimersByTimeAsync(0);
    expect(log).toEqual(['start a1', 'start a2', 'start a3']);
  });

  it('a post with no answer holds the next one back for the wait given, no longer', async () => {
    const posts = new OrderedPosts(200);
    const log: string[] = [];
    void posts.run('a', heldPost<string>(log, 'hung').post);
    void posts.run('a', heldPost<string>(log, 'next').post);
    await vi.advanceTimersByTimeAsync(199);
    expect(log).toEqual(['start hung']);
    await vi.advanceTimersByTimeAsync(1);
    expect(log).toEqual(['start hung', 'start next']);
  });
});
