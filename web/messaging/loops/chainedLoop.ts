/**
 * A recurring task whose next round is scheduled only when the previous one has finished, so it
 * never has two rounds in flight. Failures are the task's own business; the loop carries on.
 */
export class ChainedLoop {
  private timer: ReturnType<typeof setTimeout> | undefined;
  private running = false;
  private generation = 0;

  constructor(
    private readonly task: () => Promise<unknown>,
    private readonly intervalMs: number,
  ) {}

  get active(): boolean {
    return this.running;
  }

  /** Runs the task at once, then every interval after each round ends. */
  start(): void {
    if (this.running) return;
    this.running = true;
    void this.round(++this.generation);
  }

  stop(): void {
    this.running = false;
    this.generation++;
    clearTimeout(this.timer);
    this.timer = undefined;
  }

  private async round(generation: number): Promise<void> {
    try {
      await this.task();
    } catch {
      // the task reports its own failures
    }
    if (!this.running || generation !== this.generation) return;
    this.timer = setTimeout(() => void this.round(generation), this.intervalMs);
  }
}
