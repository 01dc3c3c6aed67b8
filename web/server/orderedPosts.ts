// Posts to one place that must reach the server in the order they were made: sent side by side
// they may take two connections and arrive in either order. Each post waits for the one before
// it to the same place; one that has not finished after `waitMs` no longer holds the next back,
// so a hung request cannot stop the line.

/** How long a post may hold back the next one to the same place, by default. */
export const POST_ORDER_WAIT_MS = 3_000;

export class OrderedPosts {
  // The turn of the last post to each place: settled (never rejected) once it is done or waited for.
  private readonly lastTurns = new Map<string, Promise<void>>();

  constructor(private readonly waitMs: number = POST_ORDER_WAIT_MS) {}

  /** Starts `post` once the posts before it to `place` are done; its outcome is passed on unchanged. */
  run<T>(place: string, post: () => Promise<T>): Promise<T> {
    const before = this.lastTurns.get(place);
    let endTurn = () => {};
    const turn = new Promise<void>((resolve) => (endTurn = resolve));
    this.lastTurns.set(place, turn);
    void turn.then(() => {
      if (this.lastTurns.get(place) === turn) this.lastTurns.delete(place);
    });
    const start = (): Promise<T> => {
      const timer = setTimeout(endTurn, this.waitMs);
      const done = () => {
        clearTimeout(timer);
        endTurn();
      };
      // A post that throws at once is a rejection, and still ends its turn.
      const sent = new Promise<T>((resolve) => resolve(post()));
      sent.then(done, done);
      return sent;
    };
    // With nothing before it, the post starts now, not a tick later.
    return before ? before.then(start) : start();
  }

  /** The places with a post on its way or waiting. */
  get busyPlaces(): number {
    return this.lastTurns.size;
  }
}
