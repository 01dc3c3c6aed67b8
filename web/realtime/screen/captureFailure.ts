// What a failed screen capture means to the user: the shared capture table with the screen's
// subject word, and whether the user simply closed or refused the prompt.
import { captureErrorName, captureErrorText } from '../captureErrors';

const USER_REFUSALS = new Set(['NotAllowedError', 'AbortError', 'SecurityError']);

export function screenCaptureFailureText(error: unknown): string {
  return captureErrorText('Screen share', error);
}

/** The user closed or refused the capture prompt: nothing to report. */
export function captureDismissedByUser(error: unknown): boolean {
  const name = captureErrorName(error);
  return name === '' || USER_REFUSALS.has(name);
}
