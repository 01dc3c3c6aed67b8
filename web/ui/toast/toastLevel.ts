export type ToastLevel = 'info' | 'error';

// A toast without an explicit level is an error when its text holds one of these (any case).
const ERROR_MARKERS = [
  'failed',
  "couldn't",
  'couldn\u2019t',
  'couldnt',
  'could not',
  'blocked',
  'cancelled',
  'canceled',
  'not available',
  'not found',
  'unavailable',
  'no supported',
  'drop reached',
  'pick a friend',
] as const;

export function levelFromText(text: string): ToastLevel {
  const lower = text.toLowerCase();
  return ERROR_MARKERS.some((marker) => lower.includes(marker)) ? 'error' : 'info';
}
