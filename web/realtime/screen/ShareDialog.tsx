import * as Dialog from '@radix-ui/react-dialog';
import { useId, useState } from 'react';
import type { ScreenQuality } from '../types';
import { SCREEN_QUALITIES } from './presets';
import { shareDialogText } from './screenTexts';
import './screen.css';

export interface ShareDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  /** The chosen quality, shared with the panel's live switch. */
  quality: ScreenQuality;
  onQualityChange(quality: ScreenQuality): void;
  /** The desktop app on a Linux host: the screen is picked after the friend accepts. */
  nativeHost: boolean;
  /** "Invite remote screen" (the dialog has closed by then). */
  onInvite(quality: ScreenQuality, audio: boolean): void;
}

/** "Share your screen": quality and system audio, then the invitation. */
export function ShareDialog({ open, onOpenChange, quality, onQualityChange, nativeHost, onInvite }: ShareDialogProps) {
  // The share-audio choice lives as long as the window's dialog does; it starts off.
  const [audio, setAudio] = useState(false);
  const audioHint = useId();
  const invite = () => {
    onOpenChange(false);
    onInvite(quality, audio);
  };
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog dialog--small share-dialog">
          <Dialog.Title className="dialog__title">Share your screen</Dialog.Title>
          <Dialog.Description className="share-dialog__text">{shareDialogText(nativeHost)}</Dialog.Description>
          <fieldset className="share-dialog__field">
            <legend className="share-dialog__label">Quality</legend>
            <div className="screen-segments" role="radiogroup" aria-label="Quality">
              {SCREEN_QUALITIES.map((q) => (
                <button key={q} type="button" role="radio" aria-checked={q === quality} className="screen-segment" onClick={() => onQualityChange(q)}>
                  {q}
                  {q === '1080p' && <span className="screen-segment__note"> best</span>}
                </button>
              ))}
            </div>
          </fieldset>
          <label className="share-dialog__switch">
            <span>
              <span className="share-dialog__label">Share audio</span>
              <span id={audioHint} className="share-dialog__hint">
                Send system audio with the remote screen when the platform supports it
              </span>
            </span>
            <input type="checkbox" role="switch" checked={audio} aria-describedby={audioHint} onChange={(e) => setAudio(e.target.checked)} />
          </label>
          <div className="share-dialog__buttons">
            <Dialog.Close className="button">Cancel</Dialog.Close>
            <button type="button" className="button screen-button--primary" onClick={invite}>
              Invite remote screen
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
