import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { showNotification, systemIdentity } from '../../bridge';
import { showToast, statusToast } from '../../ui/toast/toastStore';
import { MessagingApi } from '../api/messagingApi';
import { announceNewMessage } from '../conversation/newMessageNotice';
import { MessagingSession } from '../messagingSession';
import { messagingSettingsOf } from '../settings/displaySettings';
import { windowDevices } from '../../settings/devices';
import { readStartOnLogin } from '../../settings/startOnLogin';
import { useSettings } from '../../settings/useSettings';
import { openWindowSettings } from '../../settings/windowSettings';
import { windowSounds } from '../../sounds/windowSounds';
import { pageStore } from '../storage/localStore';
import { ConversationPane } from './ConversationPane';
import { FriendColumn } from './FriendColumn';
import { useRealtimeWindow } from './useRealtimeWindow';
import './main.css';
import { GamesLayer } from '../../games/GamesLayer';

const api = new MessagingApi();

export function MainScreen({ me, onSignOut }: { me: string; onSignOut(): void }) {
  const queryClient = useQueryClient();
  const [settingsStore] = useState(() => openWindowSettings());
  const settings = messagingSettingsOf(useSettings(settingsStore));
  const [session] = useState(
    () =>
      new MessagingSession({
        me,
        api,
        queryClient,
        store: pageStore,
        toast: (text, level) => showToast(text, level ? { level } : {}),
        systemIdentity: () => systemIdentity(),
        announce: (friend, message) =>
          announceNewMessage(friend, message, {
            toast: (text) => showToast(text, { level: 'info' }),
            notificationsOn: () => settingsStore.get().notifications,
            systemNotify: showNotification,
          }),
      }),
  );

  useEffect(() => {
    session.start();
    return () => session.stop();
  }, [session]);
  useEffect(() => {
    void readStartOnLogin(settingsStore);
    const devices = windowDevices();
    devices.start();
    statusToast.onErrorShown(() => windowSounds().errorAlert());
    return () => {
      statusToast.onErrorShown(() => undefined);
      devices.stop();
    };
  }, [settingsStore]);
  const realtime = useRealtimeWindow(session);

  return (
    <div className="main-screen">
      <FriendColumn session={session} onSignOut={onSignOut} showError={(text) => showToast(text, { level: 'error' })} />
      <ConversationPane session={session} clock24={settings.clock24} realtime={realtime} />
      {realtime && <GamesLayer window={realtime.games} controller={realtime.controller} />}
    </div>
  );
}
