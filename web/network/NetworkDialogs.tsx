// The two network dialogs of the main window, drawn once and opened through `networkDialogs`.
import { useEffect, useMemo, useSyncExternalStore } from 'react';
import { networkProbe, openUrl, systemIdentity } from '../bridge';
import type { MessagingSession } from '../messaging/messagingSession';
import { currentServerBase } from '../server/serverClient';
import { showToast } from '../ui/toast/toastStore';
import { ConnectionCheckDialog } from './ConnectionCheckDialog';
import { ConnectionCheck } from './connectionCheck';
import { networkDialogs, type NetworkDialogs as Dialogs } from './networkDialogs';
import { TailscaleCheck } from './tailscaleSetup';
import { TailscaleSetupDialog } from './TailscaleSetupDialog';

// The last record outlives the dialog (and the conversation) for the next opening.
const connectionCheck = new ConnectionCheck(() => networkProbe());

function localStore(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

async function copyText(text: string): Promise<void> {
  if (!navigator.clipboard?.writeText) throw new Error('no clipboard');
  await navigator.clipboard.writeText(text);
}

export function NetworkDialogs({ session, dialogs = networkDialogs }: { session: MessagingSession; dialogs?: Dialogs }) {
  const state = useSyncExternalStore(dialogs.subscribe, dialogs.snapshot, dialogs.snapshot);
  const sessionState = useSyncExternalStore(session.subscribe, session.snapshot, session.snapshot);
  const tailscaleCheck = useMemo(
    () =>
      new TailscaleCheck({
        identity: (force) => systemIdentity(force),
        heartbeat: () => session.heartbeatNow(),
        refreshFriends: () => session.refreshFriends(),
      }),
    [session],
  );
  const chosen = state.tailscaleFriend;
  const friend = chosen ? (sessionState.friends.find((f) => f.name === chosen.name) ?? chosen) : null;

  // Opening the Connection check starts a check.
  const opening = state.connectionOpening;
  useEffect(() => {
    if (opening > 0) void connectionCheck.start();
  }, [opening]);

  return (
    <>
      <ConnectionCheckDialog check={connectionCheck} open={state.connection} onOpenChange={(open) => !open && dialogs.close('connection')} />
      <TailscaleSetupDialog
        check={tailscaleCheck}
        open={state.tailscale}
        opening={state.tailscaleOpening}
        friend={friend}
        friendIsOpen={friend !== null && sessionState.selected?.name === friend.name}
        serverBase={currentServerBase()}
        store={localStore()}
        onClose={() => dialogs.close('tailscale')}
        onOpenGames={() => dialogs.openGames(friend)}
        openLink={openUrl}
        copyText={copyText}
        toast={(text, level) => showToast(text, { level })}
      />
    </>
  );
}
