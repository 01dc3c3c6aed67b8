// Where a pointer lands on the friend's picture, which is scaled into the view with its aspect
// ratio kept: fractions of the picture, with the black bars mapping to the nearest edge.

export interface Rect {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
}

export interface PictureSize {
  readonly width: number;
  readonly height: number;
}

/** Until the picture reports its size it is taken to be 16:9. */
export const UNKNOWN_PICTURE: PictureSize = { width: 16, height: 9 };

function clamp01(value: number): number {
  if (!Number.isFinite(value) || value < 0) return 0;
  return value > 1 ? 1 : value;
}

/** The rectangle the picture fills inside the view. */
export function pictureRect(view: Rect, picture: PictureSize | null): Rect {
  if (!(view.width > 0) || !(view.height > 0)) return { left: view.left, top: view.top, width: 1, height: 1 };
  const size = picture && picture.width > 0 && picture.height > 0 ? picture : UNKNOWN_PICTURE;
  const aspect = size.width / size.height;
  if (aspect > view.width / view.height) {
    const height = view.width / aspect;
    return { left: view.left, top: view.top + (view.height - height) / 2, width: view.width, height };
  }
  const width = view.height * aspect;
  return { left: view.left + (view.width - width) / 2, top: view.top, width, height: view.height };
}

/** The pointer's position as fractions of the picture, each clamped into [0, 1]. */
export function mapPointer(view: Rect, picture: PictureSize | null, pointerX: number, pointerY: number): { x: number; y: number } {
  const rect = pictureRect(view, picture);
  return { x: clamp01((pointerX - rect.left) / rect.width), y: clamp01((pointerY - rect.top) / rect.height) };
}
