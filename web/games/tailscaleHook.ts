import type { Friend } from '../messaging/api/types';

type Opener = (friend: Friend) => void;

let opener: Opener = () => undefined;

/** The Tailscale setup dialog lives with network readiness; the app plugs its opener in here. */
export function setTailscaleSetupOpener(next: Opener): void {
  opener = next;
}

export function openTailscaleSetup(friend: Friend): void {
  opener(friend);
}
