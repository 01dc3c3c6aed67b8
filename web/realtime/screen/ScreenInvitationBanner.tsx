import type { ScreenState } from '../types';
import './screen.css';

export interface ScreenInvitationBannerProps {
  state: ScreenState;
  onAccept(): void;
  onDecline(): void;
}

/** A friend's screen invitation; it rings no sound and waits as long as it takes. */
export function ScreenInvitationBanner({ state, onAccept, onDecline }: ScreenInvitationBannerProps) {
  if (state.viewingPhase !== 'ringing-in') return null;
  return (
    <div className="screen-banner" role="group" aria-label="Remote screen invitation">
      <span className="screen-banner__text">@{state.peer} invited you to remote screen</span>
      <button type="button" className="button screen-button--primary button--small" onClick={onAccept}>
        Accept remote screen
      </button>
      <button type="button" className="button button--small" onClick={onDecline}>
        Decline
      </button>
    </div>
  );
}
