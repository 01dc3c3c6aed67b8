// The realtime parts of the conversation pane: the incoming call banner, the header's call and
// options buttons, and the call bar under the header.
import type { Friend } from '../api/types';
import { shownName } from '../api/types';
import { voiceSettingsOf } from '../../settings/voiceSettings';
import { windowSettings } from '../../settings/windowSettings';
import { CallBar } from '../../realtime/ui/CallBar';
import { CallButton } from '../../realtime/ui/CallButton';
import { acceptCall, startCall } from '../../realtime/ui/callFlow';
import { FriendOptionsDialog } from '../../realtime/ui/FriendOptionsDialog';
import { IncomingCallBanner } from '../../realtime/ui/IncomingCallBanner';
import { pageLevels } from '../../realtime/ui/pageLevels';
import { showRealtimeToast } from '../../realtime/ui/realtimeToast';
import { useRealtime } from '../../realtime/ui/useRealtime';
import '../../realtime/ui/realtime.css';
import type { MessagingSession } from '../messagingSession';
import { RemoteScreenButton, ScreenBand, ScreenInvitation } from './ConversationScreen';
import type { RealtimeWindow } from './useRealtimeWindow';
import { GamesButton } from '../../games/GamesLayer';

/** The banners of a ringing call and a screen invitation, above the conversation. */
export function RealtimeBanners({ realtime }: { realtime: RealtimeWindow }) {
  return (
    <>
      <IncomingCall realtime={realtime} />
      <ScreenInvitation realtime={realtime} />
    </>
  );
}

function IncomingCall({ realtime }: { realtime: RealtimeWindow }) {
  const { controller } = realtime;
  const snapshot = useRealtime(controller);
  if (snapshot.voice.phase !== 'ringing-in') return null;
  return (
    <IncomingCallBanner
      peer={snapshot.voice.peer}
      onAccept={() => void acceptCall(controller.voice, voiceSettingsOf(windowSettings().get()), showRealtimeToast)}
      onDecline={() => controller.voice.reject()}
    />
  );
}

export function ConversationActions({ realtime, session, friend }: { realtime: RealtimeWindow; session: MessagingSession; friend: Friend }) {
  const { controller, leader } = realtime;
  const snapshot = useRealtime(controller);
  const name = shownName(friend);
  return (
    <div className="conversation__actions">
      <CallButton phase={snapshot.voice.phase} onCall={() => void startCall(controller.voice, voiceSettingsOf(windowSettings().get()), name, showRealtimeToast)} />
      <RemoteScreenButton realtime={realtime} friendName={name} />
      <GamesButton window={realtime.games} friend={friend} />
      <FriendOptionsDialog me={session.me} friend={friend.name} friendName={name} leader={leader} friendRecord={friend} />
    </div>
  );
}

/** Under the conversation header: the call bar (only with a conversation open), then the screen panel. */
export function RealtimeStrip({ realtime, session, conversationOpen }: { realtime: RealtimeWindow; session: MessagingSession; conversationOpen: boolean }) {
  return (
    <>
      {conversationOpen && <CallStrip realtime={realtime} session={session} />}
      <ScreenBand realtime={realtime} session={session} />
    </>
  );
}

function CallStrip({ realtime, session }: { realtime: RealtimeWindow; session: MessagingSession }) {
  const { controller } = realtime;
  const snapshot = useRealtime(controller);
  return <CallBar snapshot={snapshot} voice={controller.voice} name={session.shownNameOf(snapshot.voice.peer)} levels={pageLevels} />;
}
