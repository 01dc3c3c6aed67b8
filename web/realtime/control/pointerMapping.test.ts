import { describe, expect, it } from 'vitest';
import { mapPointer, pictureRect } from './pointerMapping';

describe('mapping a pointer into the letterboxed picture', () => {
  const wide = { left: 100, top: 50, width: 800, height: 600 };
  const tall = { left: 0, top: 0, width: 400, height: 100 };
  const cases = [
    // A 16:9 picture in a 4:3 view: bars above and below (picture 800 x 450 at top 125).
    { case: 'centre of a letterboxed picture', view: wide, picture: { width: 1920, height: 1080 }, at: [500, 350], expect: { x: 0.5, y: 0.5 } },
    { case: 'bar above the picture maps to the top edge', view: wide, picture: { width: 1920, height: 1080 }, at: [300, 60], expect: { x: 0.25, y: 0 } },
    { case: 'bar below the picture maps to the bottom edge', view: wide, picture: { width: 1920, height: 1080 }, at: [900, 640], expect: { x: 1, y: 1 } },
    { case: 'quarter point inside the picture', view: wide, picture: { width: 1920, height: 1080 }, at: [300, 237.5], expect: { x: 0.25, y: 0.25 } },
    // A 4:3 picture in a 4:1 view: bars left and right (picture 133.33 x 100 at left 133.33).
    { case: 'bar left of a pillarboxed picture sends x 0 and the pointer y', view: tall, picture: { width: 640, height: 480 }, at: [10, 25], expect: { x: 0, y: 0.25 } },
    { case: 'bar right of a pillarboxed picture maps to the right edge', view: tall, picture: { width: 640, height: 480 }, at: [390, 75], expect: { x: 1, y: 0.75 } },
    { case: 'unknown size is 16:9', view: wide, picture: null, at: [500, 125], expect: { x: 0.5, y: 0 } },
    { case: 'a zero-sized picture counts as unknown', view: wide, picture: { width: 0, height: 0 }, at: [100, 575], expect: { x: 0, y: 1 } },
    { case: 'zero-area view: a 1 x 1 picture at its corner', view: { left: 10, top: 20, width: 0, height: 300 }, picture: { width: 1920, height: 1080 }, at: [10.5, 20.25], expect: { x: 0.5, y: 0.25 } },
    { case: 'pointer far outside the view is clamped', view: wide, picture: { width: 1920, height: 1080 }, at: [-5000, 9000], expect: { x: 0, y: 1 } },
  ];
  it.each(cases)('$case', ({ view, picture, at, expect: expected }) => {
    const mapped = mapPointer(view, picture, at[0]!, at[1]!);
    expect(mapped.x).toBeCloseTo(expected.x, 9);
    expect(mapped.y).toBeCloseTo(expected.y, 9);
  });

  it('the picture rectangle fills the width or the height and is centred', () => {
    expect(pictureRect({ left: 100, top: 50, width: 800, height: 600 }, { width: 1920, height: 1080 })).toEqual({ left: 100, top: 125, width: 800, height: 450 });
    expect(pictureRect({ left: 0, top: 0, width: 300, height: 300 }, { width: 100, height: 200 })).toEqual({ left: 75, top: 0, width: 150, height: 300 });
    expect(pictureRect({ left: 4, top: 6, width: 0, height: 0 }, null)).toEqual({ left: 4, top: 6, width: 1, height: 1 });
  });
});
