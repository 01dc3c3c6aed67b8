// The presenter's side of the frame relay: pictures of the captured screen posted to the
// server about thirty times a second, so a viewer without live video still sees the screen.
import type { FrameSource } from './frameSnapshot';
import { postFrame, type RelayRequest } from './frameRelayRequests';

export const RELAY_START_DELAY_MS = 2500;
export const RELAY_PAUSE_MS = 33;

export interface PresenterRelayTarget {
  readonly room: string;
  readonly presenter: string;
  readonly stream: MediaStream;
  readonly quality: string;
}

export interface PresenterRelayOptions {
  readonly request: RelayRequest;
  readonly source: FrameSource;
  /** The first failed upload of a loop (later ones are silent). */
  onPublishFailed(): void;
}

function sameTarget(a: PresenterRelayTarget | null, b: PresenterRelayTarget | null): boolean {
  if (a === null || b === null) return a === b;
  return a.room === b.room && a.presenter === b.presenter && a.stream === b.stream && a.quality === b.quality;
}

export class PresenterRelay {
  private target: PresenterRelayTarget | null = null;
  private timer: ReturnType<typeof setTimeout> | undefined;
  /** Bumped on every restart, so an upload in flight from an older loop schedules nothing. */
  private generation = 0;

  constructor(private readonly options: PresenterRelayOptions) {}

  get running(): boolean {
    return this.target !== null;
  }

  /** Runs towards `target` (null: stops). Any change restarts the loop with its start delay. */
  update(target: PresenterRelayTarget | null): void {
    if (sameTarget(this.target, target)) return;
    this.halt();
    this.target = target;
    if (target) this.start(target);
  }

  stop(): void {
    this.update(null);
  }

  private halt(): void {
    this.generation += 1;
    clearTimeout(this.timer);
    this.timer = undefined;
  }

  /** A picture of the stream, or null when none could be taken; never rejects. */
  private async picture(target: PresenterRelayTarget): Promise<Blob | null> {
    try {
      return await this.options.source.snapshot(target.stream, target.quality);
    } catch {
      return null;
    }
  }

  private start(target: PresenterRelayTarget): void {
    const generation = this.generation;
    let failedOnce = false;
    const step = async (next: Promise<Blob | null>): Promise<void> => {
      this.timer = undefined;
      const picture = await next;
      if (generation !== this.generation) return;
      if (picture) {
        const published = await postFrame(this.options.request, target.room, target.presenter, picture);
        if (generation !== this.generation) return;
        if (!published && !failedOnce) {
          failedOnce = true;
          this.options.onPublishFailed();
        }
      }
      // The next picture is taken and encoded during the pause, so the pause is not added to
      // the time a picture takes: still one upload at most per pause plus the upload itself.
      const following = this.picture(target);
      this.timer = setTimeout(() => void step(following), RELAY_PAUSE_MS);
    };
    this.timer = setTimeout(() => void step(this.picture(target)), RELAY_START_DELAY_MS);
  }
}
