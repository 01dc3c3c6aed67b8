import { describe, expect, it } from 'vitest';
import { captureErrorText } from './captureErrors';

describe('capture failure texts', () => {
  it.each([
    ['NotAllowedError', 'Microphone permission is blocked. Allow it and try again.', 'Screen share permission is blocked. Allow it and try again.'],
    ['SecurityError', 'Microphone permission is blocked. Allow it and try again.', 'Screen share permission is blocked. Allow it and try again.'],
    ['NotFoundError', 'Microphone device was not found. Check that it is connected and available.', 'Screen share device was not found. Check that it is connected and available.'],
    ['DevicesNotFoundError', 'Microphone device was not found. Check that it is connected and available.', 'Screen share device was not found. Check that it is connected and available.'],
    ['NotReadableError', 'Microphone is busy or unavailable. Close apps using it, then try again.', 'Screen share is busy or unavailable. Close apps using it, then try again.'],
    ['TrackStartError', 'Microphone is busy or unavailable. Close apps using it, then try again.', 'Screen share is busy or unavailable. Close apps using it, then try again.'],
    ['AbortError', 'Microphone setup was interrupted. Try again.', 'Screen share setup was interrupted. Try again.'],
    ['OverconstrainedError', 'Microphone access was cancelled or blocked.', 'Screen share access was cancelled or blocked.'],
  ])('%s', (name, microphone, screen) => {
    expect(captureErrorText('Microphone', { name })).toBe(microphone);
    expect(captureErrorText('Screen share', { name })).toBe(screen);
  });

  it.each([
    ['no name', {}],
    ['a plain text', 'denied'],
    ['nothing', undefined],
    ['a numeric name', { name: 3 }],
  ])('a failure with %s reads as cancelled or blocked', (_case, error) => {
    expect(captureErrorText('Microphone', error)).toBe('Microphone access was cancelled or blocked.');
  });
});
