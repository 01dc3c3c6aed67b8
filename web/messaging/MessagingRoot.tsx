import { useState } from 'react';
import { forgetIdentity, loadIdentity, storeSignedIn, type Identity } from './identity/identity';
import { MainScreen } from './main/MainScreen';
import { SignInScreen } from './signin/SignInScreen';
import { pageStore } from './storage/localStore';

/** The sign-in screen without a stored identity, the main screen with one. */
export function MessagingRoot() {
  const [identity, setIdentity] = useState<Identity | null>(() => loadIdentity(pageStore));

  if (!identity) {
    return <SignInScreen onSignedIn={(name) => setIdentity(storeSignedIn(pageStore, name))} />;
  }
  return (
    <MainScreen
      key={identity.handle}
      me={identity.handle}
      onSignOut={() => {
        forgetIdentity(pageStore);
        setIdentity(null);
      }}
    />
  );
}
