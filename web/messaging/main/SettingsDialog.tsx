import * as Dialog from '@radix-ui/react-dialog';
import * as Tabs from '@radix-ui/react-tabs';
import { useState } from 'react';
import { GeneralTab, type GeneralTabActions } from '../../settings/ui/GeneralTab';
import { NotificationsTab } from '../../settings/ui/NotificationsTab';
import { SoundTab } from '../../settings/ui/SoundTab';
import { ToastEcho } from '../../settings/ui/ToastEcho';
import { windowSettings } from '../../settings/windowSettings';
import '../../settings/ui/settings.css';
import { GearIcon } from './icons';

export interface SettingsDialogProps extends GeneralTabActions {
  me: string;
  onSignOut(): void;
}

/** The gear button beside my name (with a red "!" when an update waits) and the four-tab dialog. */
export function SettingsDialog({ me, onSignOut, ...actions }: SettingsDialogProps) {
  const settings = windowSettings();
  const [tab, setTab] = useState('general');
  return (
    <Dialog.Root>
      <Dialog.Trigger className="icon-button me-card__settings" title="Settings" aria-label="Settings">
        <GearIcon />
        {actions.updateAvailable && (
          <span className="me-card__alert" aria-label="Update available">
            !
          </span>
        )}
      </Dialog.Trigger>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        {/* The update and release-notes dialogs open over this one and take the focus: that must
            not close Settings underneath them. */}
        <Dialog.Content className="dialog dialog--settings" aria-describedby={undefined} onFocusOutside={(event) => event.preventDefault()}>
          <div className="dialog__head">
            <Dialog.Title className="dialog__title">Settings</Dialog.Title>
            <Dialog.Close className="icon-button" aria-label="Close">
              ✕
            </Dialog.Close>
          </div>
          <Tabs.Root className="settings" value={tab} onValueChange={setTab} orientation="vertical">
            <Tabs.List className="settings__tabs" aria-label="Settings">
              <Tabs.Trigger value="general">General</Tabs.Trigger>
              <Tabs.Trigger value="friends">Friends</Tabs.Trigger>
              <Tabs.Trigger value="notifications">Notifications</Tabs.Trigger>
              <Tabs.Trigger value="sound">Sound</Tabs.Trigger>
            </Tabs.List>
            <Tabs.Content value="general" className="settings__pane">
              <GeneralTab me={me} settings={settings} actions={actions} onSignOut={onSignOut} />
            </Tabs.Content>
            <Tabs.Content value="friends" className="settings__pane">
              <p className="settings-empty">Nothing to set for friends yet.</p>
            </Tabs.Content>
            <Tabs.Content value="notifications" className="settings__pane">
              <NotificationsTab settings={settings} />
            </Tabs.Content>
            <Tabs.Content value="sound" className="settings__pane">
              <SoundTab settings={settings} />
            </Tabs.Content>
          </Tabs.Root>
          <ToastEcho />
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
