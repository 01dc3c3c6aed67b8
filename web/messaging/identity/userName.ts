const VALID_USER_NAME = /^[a-z]{2,32}$/;

/** Leading and trailing white space removed, lower case: the form every part of the system uses. */
export function normaliseUserName(typed: string): string {
  return typed.trim().toLowerCase();
}

export function isValidUserName(name: string): boolean {
  return VALID_USER_NAME.test(name);
}

export const USER_NAME_RULE_TEXT = 'Use only letters a-z, 2-32 characters.';
