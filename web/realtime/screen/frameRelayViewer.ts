// The viewer's side of the frame relay: while no live video arrives, fetch the presenter's
// latest picture and show it when its tag is new.
import { ChainedLoop } from '../../messaging/loops/chainedLoop';
import { fetchFrame, type RelayRequest } from './frameRelayRequests';
import { RELAY_PAUSE_MS } from './frameRelayPresenter';

export interface RelayedPicture {
  /** An object URL of the JPEG; released when the next picture replaces it. */
  readonly url: string;
  readonly tag: string;
}

export interface ObjectUrls {
  create(blob: Blob): string;
  revoke(url: string): void;
}

export interface ViewerRelayTarget {
  readonly room: string;
  readonly presenter: string;
}

export interface ViewerRelayOptions {
  readonly request: RelayRequest;
  readonly urls?: ObjectUrls;
  readonly now?: () => number;
  /** The picture on show changed (a new one, or none). */
  onPicture(): void;
}

const PAGE_URLS: ObjectUrls = {
  create: (blob) => URL.createObjectURL(blob),
  revoke: (url) => URL.revokeObjectURL(url),
};

export class ViewerRelay {
  private target: ViewerRelayTarget | null = null;
  private shown: RelayedPicture | null = null;
  private loop: ChainedLoop | null = null;
  /** Bumped on every change of target, so an answer for an older one shows nothing. */
  private generation = 0;
  private readonly urls: ObjectUrls;

  constructor(private readonly options: ViewerRelayOptions) {
    this.urls = options.urls ?? PAGE_URLS;
  }

  get picture(): RelayedPicture | null {
    return this.shown;
  }

  /** Polls `target` (null: stops and drops the picture). Restarts only when the target changes. */
  update(target: ViewerRelayTarget | null): void {
    const same = target && this.target ? target.room === this.target.room && target.presenter === this.target.presenter : target === this.target;
    if (same) return;
    this.generation += 1;
    this.loop?.stop();
    this.loop = null;
    this.target = target;
    this.show(null);
    if (target) {
      const generation = this.generation;
      this.loop = new ChainedLoop(() => this.poll(generation, target), RELAY_PAUSE_MS);
      this.loop.start();
    }
  }

  stop(): void {
    this.update(null);
  }

  private async poll(generation: number, target: ViewerRelayTarget): Promise<void> {
    const frame = await fetchFrame(this.options.request, target.room, target.presenter, this.shown?.tag ?? null, this.options.now);
    if (generation !== this.generation) return;
    if (frame && frame.tag !== this.shown?.tag) this.show({ url: this.urls.create(frame.jpeg), tag: frame.tag });
  }

  private show(picture: RelayedPicture | null): void {
    const previous = this.shown;
    if (previous === null && picture === null) return;
    this.shown = picture;
    if (previous) this.urls.revoke(previous.url);
    this.options.onPicture();
  }
}
