import { CANT_REACH_SERVER } from '../api/messagingApi';
import type { OkAnswer } from '../api/types';
import { isValidUserName, normaliseUserName, USER_NAME_RULE_TEXT } from '../identity/userName';

export const PASSWORD_RULE_TEXT = 'Password must be at least 4 characters';
export const SIGN_IN_FAILED_TEXT = "Couldn't create or sign in";

export type SignInMode = 'create' | 'signin';

/** The field problem to show before anything is sent, or null when the form may be sent. */
export function signInProblem(typedName: string, password: string): string | null {
  if (!isValidUserName(normaliseUserName(typedName))) return USER_NAME_RULE_TEXT;
  if (password.length < 4) return PASSWORD_RULE_TEXT;
  return null;
}

/** The text to show for a registration answer that is not a success. */
export function registrationError(answer: OkAnswer): string {
  return answer.error || SIGN_IN_FAILED_TEXT;
}

export { CANT_REACH_SERVER };
