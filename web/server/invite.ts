import { percentEncode } from './percentEncode';

export const INVITE_HEADER = 'X-Brisel-Invite';

/** The address with the `invite` query parameter, unless there is no token or it has one. */
export function addInviteQuery(address: string, token: string): string {
  if (token === '' || address.includes('?invite=') || address.includes('&invite=')) return address;
  const separator = address.includes('?') ? '&' : '?';
  return `${address}${separator}invite=${percentEncode(token)}`;
}

/** The caller's headers with the invite header merged in (nothing added for an empty token). */
export function withInviteHeader(headers: HeadersInit | undefined, token: string): Headers {
  const merged = new Headers(headers);
  if (token !== '') merged.set(INVITE_HEADER, token);
  return merged;
}
