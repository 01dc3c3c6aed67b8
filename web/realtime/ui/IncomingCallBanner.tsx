export interface IncomingCallBannerProps {
  readonly peer: string;
  onAccept(): void;
  onDecline(): void;
}

/** "@{peer} is calling..." while a call rings in; it has no timeout of its own. */
export function IncomingCallBanner({ peer, onAccept, onDecline }: IncomingCallBannerProps) {
  return (
    <div className="call-banner" role="alertdialog" aria-label="Incoming call" aria-live="assertive">
      <span className="call-banner__text">@{peer} is calling...</span>
      <button type="button" className="button button--small button--accept" onClick={onAccept}>
        Accept call
      </button>
      <button type="button" className="button button--small" onClick={onDecline}>
        Decline
      </button>
    </div>
  );
}
