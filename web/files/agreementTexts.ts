// The words of the two per-friend agreements, in the friend options, the banner and the toasts.
import type { GrantMap } from './fileShareState';

export function togetherSubtext(mine: boolean, theirs: boolean, friend: string): string {
  if (mine && theirs) return 'On — you both agreed. Playing a shared audio or video syncs on both screens.';
  if (mine) return `Waiting for @${friend} to accept…`;
  if (theirs) return `@${friend} wants to watch/listen together — turn it on to accept.`;
  return 'Off. When you BOTH enable it, playing a shared audio or video syncs on both screens.';
}

export function sharedDeleteSubtext(on: boolean, friend: string): string {
  return on
    ? `On — @${friend} can remove files you shared with them.`
    : 'Off (default): only you can remove files you shared. Turn on to let this friend remove them too.';
}

export const togetherAskedRow = (friend: string) => `@${friend} asked to watch/listen together.`;
export const friendLetsRemoveNote = (friend: string) => `@${friend} lets you remove files they shared with you.`;
export const togetherBannerText = (friend: string) => `@${friend} wants to listen / watch together.`;
export const togetherToast = (friend: string) => `@${friend} wants to watch/listen together — open their ⚙ options to accept.`;
export const grantToast = (friend: string) => `@${friend} now lets you remove files they shared.`;

export function granted(map: GrantMap, name: string): boolean {
  return map[name] === true;
}
