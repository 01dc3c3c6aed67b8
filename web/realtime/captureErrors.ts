// The texts for a failed microphone or screen capture, by the error name the capture facility
// reports. One table for both; only the subject word differs.

export type CaptureSubject = 'Microphone' | 'Screen share';

export function captureErrorName(error: unknown): string {
  if (typeof error !== 'object' || error === null) return '';
  const name = (error as { name?: unknown }).name;
  return typeof name === 'string' ? name : '';
}

export function captureErrorText(subject: CaptureSubject, error: unknown): string {
  switch (captureErrorName(error)) {
    case 'NotAllowedError':
    case 'SecurityError':
      return `${subject} permission is blocked. Allow it and try again.`;
    case 'NotFoundError':
    case 'DevicesNotFoundError':
      return `${subject} device was not found. Check that it is connected and available.`;
    case 'NotReadableError':
    case 'TrackStartError':
      return `${subject} is busy or unavailable. Close apps using it, then try again.`;
    case 'AbortError':
      return `${subject} setup was interrupted. Try again.`;
    default:
      return `${subject} access was cancelled or blocked.`;
  }
}
