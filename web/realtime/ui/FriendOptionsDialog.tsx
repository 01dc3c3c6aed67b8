import * as Dialog from '@radix-ui/react-dialog';
import { useSyncExternalStore } from 'react';
import { FileAgreements } from '../../files/FileAgreements';
import { useFiles } from '../../files/filesContext';
import { networkDialogs } from '../../network/networkDialogs';
import type { Friend } from '../../messaging/api/types';
import { leaderText, type CallLeaderWatch } from './callLeader';
import '../../network/network.css';

export interface FriendOptionsDialogProps {
  readonly me: string;
  /** The friend's user name and shown name. */
  readonly friend: string;
  readonly friendName: string;
  readonly leader: CallLeaderWatch;
  /** The friend's record, for the Tailscale setup it opens. */
  readonly friendRecord?: Friend;
}

/** The ⚙ of the conversation header: options that belong to this friend. */
export function FriendOptionsDialog({ me, friend, friendName, leader, friendRecord }: FriendOptionsDialogProps) {
  const state = useSyncExternalStore(leader.subscribe, leader.snapshot, leader.snapshot);
  const on = state.leader === me;
  const files = useFiles();
  return (
    <Dialog.Root onOpenChange={(open) => leader.optionsOpen(open)}>
      <Dialog.Trigger className="icon-button" title="Friend options" aria-label="Friend options">
        ⚙
      </Dialog.Trigger>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog dialog--small friend-options" aria-describedby={undefined}>
          <div className="dialog__head">
            <Dialog.Title className="dialog__title">Options for {friendName}</Dialog.Title>
            <Dialog.Close className="icon-button" aria-label="Close">
              ✕
            </Dialog.Close>
          </div>
          <label className="option-switch">
            <span className="option-switch__label">I lead the connection</span>
            <input
              type="checkbox"
              role="switch"
              className="option-switch__input"
              checked={on}
              aria-describedby="friend-options-leader"
              onChange={(event) => void leader.switchTo(event.target.checked)}
            />
          </label>
          <p id="friend-options-leader" className="option-switch__text">
            {leaderText(state.leader, me, friend)}
          </p>
          {files && <FileAgreements files={files} me={me} friend={friend} />}
          <Dialog.Close asChild>
            <button type="button" className="option-entry" onClick={() => networkDialogs.openConnectionCheck()}>
              <span className="option-switch__label">Check connection</span>
              <span className="option-switch__text">Rate your network for direct calls + fix-it steps for your router.</span>
            </button>
          </Dialog.Close>
          <Dialog.Close asChild>
            <button type="button" className="option-entry" onClick={() => networkDialogs.openTailscaleSetup(friendRecord ?? { name: friend })}>
              <span className="option-switch__label">Tailscale setup</span>
              <span className="option-switch__text">Open the guided setup page for games, screen control, and direct links.</span>
            </button>
          </Dialog.Close>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
