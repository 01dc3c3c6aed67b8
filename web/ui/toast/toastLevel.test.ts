import { describe, expect, it } from 'vitest';
import { levelFromText } from './toastLevel';

describe('toast level from text', () => {
  it.each([
    ['Upload failed.', 'failed'],
    ["Couldn't launch Space Frogs", "couldn't"],
    ['Couldn\u2019t reach the server', 'couldn\u2019t with a typographic apostrophe'],
    ['Couldnt open the file', 'couldnt without an apostrophe'],
    ['Could not start the call.', 'could not'],
    ['Microphone BLOCKED by the system', 'blocked in capitals'],
    ['Upload cancelled', 'cancelled'],
    ['Upload canceled', 'canceled'],
    ['Screen sharing is not available here.', 'not available'],
    ['Game not found', 'not found'],
    ['Server unavailable', 'unavailable'],
    ['No supported projects in that folder.', 'no supported'],
    ['The drop reached no folder', 'drop reached'],
    ['Pick a friend before sending files.', 'pick a friend'],
  ])('%s is an error (%s)', (text) => {
    expect(levelFromText(text)).toBe('error');
  });

  it.each(['Opened settings', 'Message sent.', 'Could be better', 'Founding day', 'Up to date', ''])(
    '%j is info',
    (text) => {
      expect(levelFromText(text)).toBe('info');
    },
  );
});
