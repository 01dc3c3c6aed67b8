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
import { NetworkDialogs } from '../../network/NetworkDialogs';
import { serverRequest } from '../../server/serverClient';
import { createPageUpdateFlow } from '../../update/pageUpdateFlow';
import { ReleaseNotesDialog } from '../../update/ReleaseNotesDialog';
import { UpdatingDialog } from '../../update/UpdatingDialog';
import { useUpdateState } from '../../update/useUpdateFlow';
import { ConversationPane } from './ConversationPane';
import { FriendColumn } from './FriendColumn';
import { useRealtimeWindow } from './useRealtimeWindow';
import './main.css';
import { GamesLayer } from '../../games/GamesLayer';
import { openImportDialog } from '../../games/gamesWindow';
import { loadIdentity } from '../identity/identity';

const api = new MessagingApi();

export function MainScreen({ me, onSignOut }: { me: string; onSignOut(): void }) {
  const queryClient = useQueryClient();
  const [settingsStore] = useState(() => openWindowSettings());
  const settingValues = useSettings(settingsStore);
  const settings = messagingSettingsOf(settingValues);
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
  // Game import is for developer identities only.
  const [developer] = useState(() => loadIdentity(pageStore)?.role === 'developer');

  // The update check: at once and every 300 s while this screen is shown.
  const [updates] = useState(() => createPageUpdateFlow(settingsStore));
  const update = useUpdateState(updates);
  const [releaseNotesOpen, setReleaseNotesOpen] = useState(false);
  useEffect(() => updates.start(), [updates]);
  const autoUpdate = settingValues.autoUpdate;
  useEffect(() => {
    if (autoUpdate) updates.autoUpdateIfWanted();
  }, [autoUpdate, updates]);

  return (
    <div className="main-screen">
      <FriendColumn
        session={session}
        onSignOut={onSignOut}
        showError={(text) => showToast(text, { level: 'error' })}
        update={{
          updateAvailable: update.available,
          updateRunning: update.running,
          updateStatus: update.status,
          onUpdate: () => void updates.install(),
          onReleaseNotes: () => setReleaseNotesOpen(true),
          ...(developer ? { onImportGame: openImportDialog } : {}),
        }}
      />
      <ConversationPane session={session} clock24={settings.clock24} realtime={realtime} />
      <NetworkDialogs session={session} />
      <UpdatingDialog flow={updates} />
      <ReleaseNotesDialog open={releaseNotesOpen} onOpenChange={setReleaseNotesOpen} request={serverRequest} />
      {realtime && <GamesLayer window={realtime.games} controller={realtime.controller} />}
    </div>
  );
}
