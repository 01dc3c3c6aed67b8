import type { KeyValueStore } from '../storage/localStore';

export type AvatarId = 'lens' | 'chip' | 'meter';

export interface AvatarChoice {
  readonly id: AvatarId;
  readonly label: string;
  /** Badge gradient: from, middle, to. */
  readonly colours: readonly [string, string, string];
}

export const AVATARS: readonly AvatarChoice[] = [
  { id: 'lens', label: 'Magnifier', colours: ['#7dd3fc', '#0891b2', '#1e3a8a'] },
  { id: 'chip', label: 'CPU Chip', colours: ['#a7f3d0', '#14b8a6', '#0f172a'] },
  { id: 'meter', label: 'Volt Meter', colours: ['#fde68a', '#f97316', '#7f1d1d'] },
];

export const DEFAULT_AVATAR: AvatarId = 'lens';

export function isAvatarId(value: unknown): value is AvatarId {
  return AVATARS.some((a) => a.id === value);
}

export function avatarChoice(id: AvatarId): AvatarChoice {
  return AVATARS.find((a) => a.id === id) ?? AVATARS[0]!;
}

const userKey = (user: string) => `brisel-avatar:${user}`;
const legacyUserKey = (user: string) => `mivo-avatar:${user}`;
const LAST_KEY = 'brisel-avatar';
const LEGACY_LAST_KEY = 'mivo-avatar';

function avatarKeys(user: string): string[] {
  return [userKey(user), legacyUserKey(user), LAST_KEY, LEGACY_LAST_KEY];
}

function remember(store: KeyValueStore, user: string, id: AvatarId): void {
  store.set(userKey(user), id);
  store.set(LAST_KEY, id);
  store.remove(legacyUserKey(user));
  store.remove(LEGACY_LAST_KEY);
}

/** The avatar to show for this user: the first stored valid choice (moved to the current keys), else "lens". */
export function initialAvatar(store: KeyValueStore, user: string): AvatarId {
  for (const key of avatarKeys(user)) {
    const value = store.get(key);
    if (isAvatarId(value)) {
      remember(store, user, value);
      return value;
    }
  }
  return DEFAULT_AVATAR;
}

export function chooseAvatar(store: KeyValueStore, user: string, id: AvatarId): void {
  remember(store, user, id);
}

/**
 * The avatar the heartbeat carries to friends: the first stored choice. Values that are not one
 * of the three ids are skipped, so friends never receive something they cannot draw.
 */
export function storedAvatar(store: KeyValueStore, user: string): AvatarId | null {
  for (const key of [userKey(user), LAST_KEY, legacyUserKey(user), LEGACY_LAST_KEY]) {
    const value = store.get(key);
    if (isAvatarId(value)) return value;
  }
  return null;
}

export const LETTER_PALETTE = ['#5b9dff', '#e0794b', '#3ba55d', '#b46cff', '#e25599', '#e0a93b', '#3bc9c0'] as const;

/** The letter avatar of a friend who reports no avatar: first character upper case on a palette colour. */
export function letterAvatar(name: string): { letter: string; colour: string } {
  let sum = 0;
  for (let i = 0; i < name.length; i++) sum += name.charCodeAt(i);
  const first = Array.from(name)[0] ?? '';
  return { letter: first.toUpperCase(), colour: LETTER_PALETTE[sum % LETTER_PALETTE.length]! };
}
