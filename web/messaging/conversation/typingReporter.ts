export const TYPING_IDLE_MS = 2500;

/**
 * Tells the friend whether I am typing in one room: true on every change with text, false
 * 2500 ms after the last change, false at once when the field empties or the room is left.
 */
export class TypingReporter {
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly send: (typing: boolean) => void,
    private readonly idleMs = TYPING_IDLE_MS,
  ) {}

  textChanged(text: string): void {
    this.cancel();
    if (text.trim() === '') {
      this.send(false);
      return;
    }
    this.send(true);
    this.timer = setTimeout(() => {
      this.timer = undefined;
      this.send(false);
    }, this.idleMs);
  }

  /** Stops the timer without telling anyone (the caller sends false itself). */
  cancel(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
  }

  /** The conversation is being left: stop and send false for it. */
  leave(): void {
    this.cancel();
    this.send(false);
  }
}
