// The ids of the relayed events already handed to the injection. The same event can come twice:
// by the socket and by a poll that was on its way when the socket opened, or by the catch-up
// read after an opening. Frames of concurrent posts can also come out of id order, so a single
// high-water mark would drop the late ones; the ids themselves are kept instead, the oldest
// forgotten past a bound, and anything at or below the highest forgotten id counts as seen.

export const SEEN_ID_LIMIT = 4096;

export class SeenEventIds {
  private ids = new Set<number>();
  private floor = 0;

  /** True the first time `id` is offered (then it is remembered), false for a repeat. */
  admit(id: number): boolean {
    if (id <= this.floor || this.ids.has(id)) return false;
    this.ids.add(id);
    if (this.ids.size > SEEN_ID_LIMIT) this.forgetOldest(this.ids.size - SEEN_ID_LIMIT / 2);
    return true;
  }

  /** The mailbox started again (its ids begin at 1 again): nothing counts as seen. */
  clear(): void {
    this.ids = new Set();
    this.floor = 0;
  }

  private forgetOldest(count: number): void {
    // A Set iterates in insertion order: the first ones are the oldest arrivals.
    for (const id of this.ids) {
      if (count-- <= 0) break;
      this.ids.delete(id);
      if (id > this.floor) this.floor = id;
    }
  }
}
