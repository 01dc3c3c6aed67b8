import * as Dialog from '@radix-ui/react-dialog';
import * as Tabs from '@radix-ui/react-tabs';
import { GearIcon } from './icons';

export interface SettingsDialogProps {
  me: string;
  updateAvailable?: boolean;
  onSignOut(): void;
}

/** The Settings dialog frame; the General tab holds the account card. */
export function SettingsDialog({ me, updateAvailable = false, onSignOut }: SettingsDialogProps) {
  return (
    <Dialog.Root>
      <Dialog.Trigger className="icon-button me-card__settings" title="Settings" aria-label="Settings">
        <GearIcon />
        {updateAvailable && (
          <span className="me-card__alert" aria-label="Update available">
            !
          </span>
        )}
      </Dialog.Trigger>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog dialog--settings" aria-describedby={undefined}>
          <div className="dialog__head">
            <Dialog.Title className="dialog__title">Settings</Dialog.Title>
            <Dialog.Close className="icon-button" aria-label="Close">
              ✕
            </Dialog.Close>
          </div>
          <Tabs.Root className="settings" defaultValue="general" orientation="vertical">
            <Tabs.List className="settings__tabs" aria-label="Settings">
              <Tabs.Trigger value="general">General</Tabs.Trigger>
              <Tabs.Trigger value="friends">Friends</Tabs.Trigger>
              <Tabs.Trigger value="notifications">Notifications</Tabs.Trigger>
              <Tabs.Trigger value="sound">Sound</Tabs.Trigger>
            </Tabs.List>
            <Tabs.Content value="general" className="settings__pane">
              <section className="settings-card" aria-labelledby="settings-account">
                <div>
                  <h3 id="settings-account" className="settings-card__title">
                    Brisel account
                  </h3>
                  <p className="settings-card__text">@{me}</p>
                </div>
                <button type="button" className="button button--danger" onClick={onSignOut}>
                  Sign out
                </button>
              </section>
            </Tabs.Content>
            <Tabs.Content value="friends" className="settings__pane" />
            <Tabs.Content value="notifications" className="settings__pane" />
            <Tabs.Content value="sound" className="settings__pane" />
          </Tabs.Root>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
