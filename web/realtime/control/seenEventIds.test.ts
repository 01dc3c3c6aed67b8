import { describe, expect, it } from 'vitest';
import { SEEN_ID_LIMIT, SeenEventIds } from './seenEventIds';

describe('seen event ids', () => {
  it('admits an id once, also when ids come out of order', () => {
    const seen = new SeenEventIds();
    expect([7, 5, 6, 5, 7, 8].map((id) => seen.admit(id))).toEqual([true, true, true, false, false, true]);
  });

  it('past its bound it forgets the oldest arrivals, and still refuses them and anything below', () => {
    const seen = new SeenEventIds();
    for (let id = 3; id <= SEEN_ID_LIMIT + 2; id++) seen.admit(id);
    // 2 arrives late, past the bound: the oldest half goes, 2 (the newest arrival) stays known.
    expect(seen.admit(2)).toBe(true);
    for (const id of [1, 2, 3, SEEN_ID_LIMIT / 2, SEEN_ID_LIMIT + 2]) expect(seen.admit(id), `id ${id}`).toBe(false);
    expect(seen.admit(SEEN_ID_LIMIT + 3)).toBe(true);
  });

  it('after clear (the mailbox started again) low ids are new again', () => {
    const seen = new SeenEventIds();
    for (let id = 1; id <= SEEN_ID_LIMIT * 2; id++) seen.admit(id);
    seen.clear();
    expect(seen.admit(1)).toBe(true);
  });
});
