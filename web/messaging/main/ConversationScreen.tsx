// The screen share in the conversation pane: the header's "Remote Screen" with its dialog, the
// invitation banner and the screen panel under the header.
import { useState } from 'react';
import { ControlSurfaceView, IncomingControlOverlay, RemoteControlTools, useControlShortcut } from '../../realtime/control/RemoteControlViews';
import { realtimePlatform } from '../../realtime/platform';
import { ScreenInvitationBanner } from '../../realtime/screen/ScreenInvitationBanner';
import { ScreenPanel } from '../../realtime/screen/ScreenPanel';
import { acceptRemoteScreen, inviteRemoteScreen } from '../../realtime/screen/shareActions';
import { ShareDialog } from '../../realtime/screen/ShareDialog';
import { remoteScreenButtonTitle, screenPartnerName } from '../../realtime/screen/screenTexts';
import { useScreenShare } from '../../realtime/screen/useScreenShare';
import { showRealtimeToast } from '../../realtime/ui/realtimeToast';
import type { MessagingSession } from '../messagingSession';
import type { RealtimeWindow } from './useRealtimeWindow';

export function RemoteScreenButton({ realtime, friendName }: { realtime: RealtimeWindow; friendName: string }) {
  const { screen } = realtime;
  const snapshot = useScreenShare(screen);
  const [dialogOpen, setDialogOpen] = useState(false);
  const busy = snapshot.state.presentingPhase !== 'idle';
  return (
    <>
      <button type="button" className="button button--small" title={remoteScreenButtonTitle(snapshot.state)} disabled={busy} onClick={() => setDialogOpen(true)}>
        Remote Screen
      </button>
      <ShareDialog
        open={dialogOpen}
        onOpenChange={setDialogOpen}
        quality={snapshot.chosenQuality}
        onQualityChange={(quality) => screen.chooseQuality(quality)}
        nativeHost={realtimePlatform().nativeMediaHost}
        onInvite={(quality, audio) => void inviteRemoteScreen(screen, quality, audio, friendName, showRealtimeToast)}
      />
    </>
  );
}

export function ScreenInvitation({ realtime }: { realtime: RealtimeWindow }) {
  const { screen } = realtime;
  const snapshot = useScreenShare(screen);
  return <ScreenInvitationBanner state={snapshot.state} onAccept={() => acceptRemoteScreen(screen, showRealtimeToast)} onDecline={() => screen.declineShare()} />;
}

export function ScreenBand({ realtime, session }: { realtime: RealtimeWindow; session: MessagingSession }) {
  const { screen, control } = realtime;
  const snapshot = useScreenShare(screen);
  const { state } = snapshot;
  const peer = state.peer;
  const partnerName = peer ? session.shownNameOf(peer) : undefined;
  useControlShortcut(control, state);
  return (
    <ScreenPanel
      share={screen}
      {...(partnerName ? { partnerName } : {})}
      controls={<RemoteControlTools control={control} state={state} />}
      overlay={<IncomingControlOverlay control={control} state={state} name={screenPartnerName(partnerName, peer)} />}
      partnerFrame={(picture) => (
        <ControlSurfaceView control={control} state={state}>
          {picture}
        </ControlSurfaceView>
      )}
    />
  );
}
