import * as Dialog from '@radix-ui/react-dialog';
import { useEffect, useState, useSyncExternalStore } from 'react';
import type { Friend } from '../messaging/api/types';
import {
  NOT_READY_TEXT,
  READY_TEXT,
  SETUP_STEPS,
  isTailnetAddress,
  setupMessage,
  storeBackendUrl,
  storedBackendUrl,
  type TailscaleCheck,
  type UrlStore,
} from './tailscaleSetup';
import './network.css';

export interface TailscaleSetupDialogProps {
  readonly check: TailscaleCheck;
  readonly open: boolean;
  /** Bumped at each opening: resets the copy label and checks again. */
  readonly opening: number;
  /** The dialog's friend as the latest friend list has it (its reported `ip`). */
  readonly friend: Friend | null;
  /** The dialog's friend is the friend of the open conversation. */
  readonly friendIsOpen: boolean;
  readonly serverBase: string;
  readonly store: UrlStore | null;
  onClose(): void;
  onOpenGames(): void;
  openLink(url: string): Promise<void>;
  copyText(text: string): Promise<void>;
  toast(text: string, level: 'info' | 'error'): void;
}

const COPY_LABEL = 'Copy setup message';

/** Guided Tailscale setup: both sides' tailnet addresses, the invite steps, and a message to send. */
export function TailscaleSetupDialog(props: TailscaleSetupDialogProps) {
  const { check, open, opening, friend, serverBase, store } = props;
  const state = useSyncExternalStore(check.subscribe, check.snapshot, check.snapshot);
  const [copyLabel, setCopyLabel] = useState(COPY_LABEL);
  const [login, setLogin] = useState('');
  const [backendUrl, setBackendUrl] = useState(() => storedBackendUrl(store, serverBase));

  useEffect(() => setCopyLabel(COPY_LABEL), [opening]);
  const friendName = friend?.name ?? null;
  useEffect(() => {
    if (open) void check.run(false);
  }, [open, opening, friendName, check]);

  const mine = state.identity?.tailscale_ip ?? '';
  const mineOk = isTailnetAddress(mine);
  const theirs = friend?.ip ?? '';
  const theirsOk = isTailnetAddress(theirs);
  const ready = mineOk && theirsOk;

  async function copy(): Promise<void> {
    try {
      await props.copyText(setupMessage({ friend, login, backendUrl, serverBase }));
      setCopyLabel('Copied setup message');
      props.toast('Copied Tailscale setup message.', 'info');
    } catch {
      setCopyLabel(COPY_LABEL);
      props.toast("Couldn't copy setup message.", 'error');
    }
  }

  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && props.onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog netcheck" aria-label="Tailscale setup">
          <div className="dialog__head">
            <Dialog.Title className="dialog__title">Tailscale setup</Dialog.Title>
          </div>
          <Dialog.Description className="netcheck__summary">
            Use this for Games, remote control, and direct Brisel traffic. When both sides show a 100.x address, Brisel handles the rest automatically.
          </Dialog.Description>
          <div className="tailnet__tiles">
            <div className={`tailnet__tile tone--${state.running || !mineOk ? 'amber' : 'green'}`} aria-label="This computer" data-ok={mineOk && !state.running ? 'yes' : 'no'}>
              <div className="netcheck__tile-label">This computer</div>
              <div>
                {!state.running && <span aria-hidden="true">{mineOk ? '✔ ' : '⚠ '}</span>}
                {state.running ? 'Checking...' : mine || 'No Tailscale IP found yet'}
              </div>
            </div>
            <div className={`tailnet__tile tone--${theirsOk ? 'green' : 'amber'}`} aria-label="Friend" data-ok={theirsOk ? 'yes' : 'no'}>
              <div className="netcheck__tile-label">{friend ? `@${friend.name}` : 'Selected friend'}</div>
              <div>
                <span aria-hidden="true">{theirsOk ? '✔ ' : '⚠ '}</span>
                {theirs || 'Pick a friend, then have them join your tailnet'}
              </div>
            </div>
          </div>
          <label className="tailnet__field">
            <span>Friend email or Tailscale login</span>
            <input type="text" placeholder="friend@example.com" value={login} onChange={(e) => setLogin(e.target.value)} />
          </label>
          <div className="tailnet__field tailnet__field--mono">
            <label className="tailnet__field">
              <span>Brisel backend URL</span>
              <input
                type="text"
                placeholder="https://brisel.example.com"
                value={backendUrl}
                onChange={(e) => {
                  setBackendUrl(e.target.value);
                  storeBackendUrl(store, e.target.value);
                }}
              />
            </label>
            <small className="netcheck__closing">
              This is for the setup note and testing checklist. Current app traffic still uses Brisel's built-in server failover.
            </small>
          </div>
          <ol className="tailnet__steps">
            {SETUP_STEPS.map((step) => (
              <li key={step.title} aria-label={step.title}>
                <strong>{step.title}</strong>
                <div>{step.body}</div>
                <div className="tailnet__link">{step.link}</div>
                <button type="button" className="button button--small" onClick={() => void props.openLink(step.link)}>
                  {step.button}
                </button>
              </li>
            ))}
          </ol>
          <p className={ready ? 'tone--green' : 'netcheck__summary'} role="status">
            {ready ? READY_TEXT : NOT_READY_TEXT}
          </p>
          <div className="tailnet__footer">
            <Dialog.Close className="button">Close</Dialog.Close>
            <button type="button" className="button" onClick={() => void copy()}>
              {copyLabel}
            </button>
            <button type="button" className="button" disabled={state.running} onClick={() => void check.run(true)}>
              <span className={state.running ? 'spinning' : undefined} aria-hidden="true">
                ↻
              </span>{' '}
              Check again
            </button>
            {props.friendIsOpen && ready && (
              <button
                type="button"
                className="button"
                onClick={() => {
                  props.onClose();
                  props.onOpenGames();
                }}
              >
                Open Games
              </button>
            )}
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
