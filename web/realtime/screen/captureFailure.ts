// What a failed screen capture means to the user. The capture facility reports failures as
// DOMExceptions whose name says why; some older engines use the legacy names.

const TEXT_BY_NAME: Record<string, string> = {
  NotAllowedError: 'Screen share permission is blocked. Allow it and try again.',
  SecurityError: 'Screen share permission is blocked. Allow it and try again.',
  NotFoundError: 'Screen share device was not found. Check that it is connected and available.',
  DevicesNotFoundError: 'Screen share device was not found. Check that it is connected and available.',
  NotReadableError: 'Screen share is busy or unavailable. Close apps using it, then try again.',
  TrackStartError: 'Screen share is busy or unavailable. Close apps using it, then try again.',
  AbortError: 'Screen share setup was interrupted. Try again.',
};

const OTHER_FAILURE = 'Screen share access was cancelled or blocked.';

const USER_REFUSALS = new Set(['NotAllowedError', 'AbortError', 'SecurityError']);

function errorName(error: unknown): string {
  if (typeof error === 'object' && error !== null && 'name' in error) {
    const name = (error as { name: unknown }).name;
    if (typeof name === 'string') return name;
  }
  return '';
}

export function screenCaptureFailureText(error: unknown): string {
  return Object.hasOwn(TEXT_BY_NAME, errorName(error)) ? TEXT_BY_NAME[errorName(error)]! : OTHER_FAILURE;
}

/** The user closed or refused the capture prompt: nothing to report. */
export function captureDismissedByUser(error: unknown): boolean {
  const name = errorName(error);
  return name === '' || USER_REFUSALS.has(name);
}
