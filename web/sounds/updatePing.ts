import { windowSounds } from './windowSounds';

/**
 * Follows the update check's answers: the ping plays only when availability turns on during
 * the run, never for the first answer.
 */
export class UpdatePing {
  private last: boolean | null = null;

  constructor(private readonly ping: () => void) {}

  answer(available: boolean): void {
    if (this.last === false && available) this.ping();
    this.last = available;
  }
}

let pageUpdatePing: UpdatePing | null = null;

/** The update check calls this with every answer (true: an update is available). */
export function noteUpdateAvailability(available: boolean): void {
  pageUpdatePing ??= new UpdatePing(() => windowSounds().updatePing());
  pageUpdatePing.answer(available);
}
