// The control surface: the view that shows the friend's screen turns pointer, wheel and key
// events into control events while the local side captures input. Plain DOM listeners, so the
// React view only attaches and detaches it.
import { mapPointer, type PictureSize, type Rect } from './pointerMapping';
import type { ControlSender } from './controlSender';

/** The shown picture's own size: the video's frame or the image's natural size, when known. */
export function pictureSizeOf(media: Element | null): PictureSize | null {
  if (!media) return null;
  const video = media as HTMLVideoElement;
  if (typeof video.videoWidth === 'number' && video.videoWidth > 0 && video.videoHeight > 0) return { width: video.videoWidth, height: video.videoHeight };
  const image = media as HTMLImageElement;
  if (typeof image.naturalWidth === 'number' && image.naturalWidth > 0 && image.naturalHeight > 0) return { width: image.naturalWidth, height: image.naturalHeight };
  return null;
}

export class ControlSurface {
  constructor(
    private readonly sender: ControlSender,
    private readonly captures: () => boolean,
  ) {}

  /** Listens on the element until the returned function is called. */
  attach(element: HTMLElement): () => void {
    const media = () => element.querySelector('video, img');
    const position = (event: PointerEvent) => {
      const view = media() ?? element;
      const box = view.getBoundingClientRect();
      const rect: Rect = { left: box.left, top: box.top, width: box.width, height: box.height };
      return mapPointer(rect, pictureSizeOf(media()), event.clientX, event.clientY);
    };
    const focused = () => element.ownerDocument.activeElement === element;
    const button = (event: PointerEvent, kind: 'down' | 'up') => {
      const { x, y } = position(event);
      this.sender.send({ kind, x, y, button: event.button }, true);
    };
    const handlers: Array<[string, (event: Event) => void, AddEventListenerOptions?]> = [
      ['pointerenter', () => this.captures() && this.sender.arm()],
      [
        'pointermove',
        (event) => {
          if (!this.captures()) return;
          event.preventDefault();
          this.sender.arm();
          const { x, y } = position(event as PointerEvent);
          this.sender.move(x, y);
        },
      ],
      [
        'pointerdown',
        (event) => {
          if (!this.captures()) return;
          const pointer = event as PointerEvent;
          event.preventDefault();
          this.sender.arm();
          element.focus({ preventScroll: true });
          try {
            element.setPointerCapture(pointer.pointerId);
          } catch {
            // a pointer that is already gone cannot be captured
          }
          button(pointer, 'down');
        },
      ],
      [
        'pointerup',
        (event) => {
          if (!this.captures()) return;
          event.preventDefault();
          button(event as PointerEvent, 'up');
        },
      ],
      [
        'pointercancel',
        (event) => {
          if (!this.captures()) return;
          event.preventDefault();
          button(event as PointerEvent, 'up');
          this.sender.disarm();
        },
      ],
      [
        'wheel',
        (event) => {
          if (!this.captures() || !focused()) return;
          const wheel = event as WheelEvent;
          event.preventDefault();
          this.sender.send({ kind: 'wheel', dx: wheel.deltaX, dy: wheel.deltaY }, true);
        },
        { passive: false },
      ],
      ['keydown', (event) => this.key(event as KeyboardEvent, 'down', focused())],
      ['keyup', (event) => this.key(event as KeyboardEvent, 'up', focused())],
      ['contextmenu', (event) => this.captures() && event.preventDefault()],
      ['auxclick', (event) => this.captures() && event.preventDefault()],
      ['pointerleave', () => this.sender.disarm()],
      ['blur', () => this.sender.disarm()],
    ];
    for (const [name, handler, options] of handlers) element.addEventListener(name, handler, options);
    return () => {
      for (const [name, handler, options] of handlers) element.removeEventListener(name, handler, options);
    };
  }

  private key(event: KeyboardEvent, state: 'down' | 'up', focused: boolean): void {
    // A shortcut ahead of the surface consumed it.
    if (!this.captures() || !focused || event.defaultPrevented) return;
    event.preventDefault();
    event.stopPropagation();
    this.sender.send(
      { kind: 'key', code: event.code, key: event.key, state, ctrl: event.ctrlKey, alt: event.altKey, shift: event.shiftKey, meta: event.metaKey },
      true,
    );
  }
}
