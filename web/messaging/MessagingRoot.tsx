import { useState, useSyncExternalStore } from 'react';
import { handSessionToNative } from '../bridge/platform/session';
import { serverSession } from '../server/serverClient';
import { MessagingApi } from './api/messagingApi';
import { Account } from './identity/account';
import { MainScreen } from './main/MainScreen';
import { SignInScreen } from './signin/SignInScreen';
import { pageStore } from './storage/localStore';

const api = new MessagingApi();

/** The sign-in screen without a stored identity, the main screen with one. */
export function MessagingRoot() {
  const [account] = useState(
    () =>
      new Account({
        store: pageStore,
        session: serverSession,
        handToNative: handSessionToNative,
        endOnServer: (session) => api.signOut(session),
      }),
  );
  const { identity, notice } = useSyncExternalStore(account.subscribe, account.snapshot, account.snapshot);

  if (!identity) {
    return <SignInScreen notice={notice} onSignedIn={(name, session) => account.signedIn(name, session)} />;
  }
  return <MainScreen key={identity.handle} me={identity.handle} onSignOut={() => account.signOut()} />;
}
