// The files parts of the conversation pane: the header's "Artifacts" button, the together
// banner, the window's drop overlay, the composer's paperclip, screenshot and uploads.
import { useEffect, type ClipboardEvent, type KeyboardEvent } from 'react';
import { isDesktopShell } from '../bridge/nativeBridge';
import { readClipboardImage } from '../bridge/platform/clipboard';
import { togetherBannerText } from './agreementTexts';
import { DROP_NEEDS_FRIEND_TEXT, DROP_TEXT } from './dropHandler';
import { PaperclipIcon } from './fileIcons';
import { screenshotName } from './fileSender';
import { useStore } from './filesContext';
import type { FilesWindow } from './filesWindow';
import { UploadProgressList } from './UploadProgressList';
import './files.css';

export function ArtifactsButton({ files, showing, onToggle }: { files: FilesWindow; showing: boolean; onToggle(): void }) {
  const { state } = useStore(files.share);
  const count = state.files.length;
  return (
    <button type="button" className="button button--small artifacts-button" aria-pressed={showing} onClick={onToggle}>
      Artifacts
      {count > 0 && (
        <span className="artifacts-button__badge" aria-label={`${count} shared`}>
          {count}
        </span>
      )}
    </button>
  );
}

export function TogetherBanner({ files, me }: { files: FilesWindow; me: string }) {
  const { friend, state } = useStore(files.share);
  if (friend === '' || state.together_grants[friend] !== true || state.together_grants[me] === true) return null;
  return (
    <div className="together-banner" role="group" aria-label="Listen together request">
      <span>{togetherBannerText(friend)}</span>
      <button type="button" className="button button--small" onClick={() => void files.share.answerTogether(false)}>
        Decline
      </button>
      <button type="button" className="button button--small together-banner__accept" onClick={() => void files.share.answerTogether(true)}>
        Accept
      </button>
    </div>
  );
}

/** Listens to drags on the whole window and shows the dashed overlay while one is over it. */
export function DropOverlay({ files, friendSelected }: { files: FilesWindow; friendSelected: boolean }) {
  const highlighted = useStore({ subscribe: files.drops.subscribe, snapshot: files.drops.highlight });
  useEffect(() => {
    const over = (event: DragEvent) => {
      if (event.dataTransfer && files.drops.dragOver(Array.from(event.dataTransfer.types))) event.preventDefault();
    };
    const leave = (event: DragEvent) => {
      // Only leaving the window counts, not moving between elements inside it.
      if (event.relatedTarget === null) files.drops.leave();
    };
    const drop = (event: DragEvent) => {
      event.preventDefault();
      const data = event.dataTransfer;
      files.drops.drop({
        files: data ? Array.from(data.files) : [],
        uriList: data?.getData('text/uri-list') ?? '',
        plain: data?.getData('text/plain') ?? '',
      });
    };
    window.addEventListener('dragenter', over);
    window.addEventListener('dragover', over);
    window.addEventListener('dragleave', leave);
    window.addEventListener('drop', drop);
    return () => {
      window.removeEventListener('dragenter', over);
      window.removeEventListener('dragover', over);
      window.removeEventListener('dragleave', leave);
      window.removeEventListener('drop', drop);
    };
  }, [files]);
  if (!highlighted) return null;
  return (
    <div className="drop-overlay" role="status">
      <p className="drop-overlay__text">{friendSelected ? DROP_TEXT : DROP_NEEDS_FRIEND_TEXT}</p>
    </div>
  );
}

export function PaperclipButton({ files, hasRoom }: { files: FilesWindow; hasRoom: boolean }) {
  const { sending } = useStore(files.sender);
  return (
    <button
      type="button"
      className="icon-button composer__attach"
      title="Attach a file (shows in chat, saved to Artifacts)"
      aria-label="Attach a file (shows in chat, saved to Artifacts)"
      disabled={!hasRoom || sending}
      onClick={() => void files.sender.paperclip()}
    >
      <PaperclipIcon />
    </button>
  );
}

export function PendingScreenshot({ files }: { files: FilesWindow }) {
  const { screenshot } = useStore(files.sender);
  return (
    <>
      <UploadProgressList progress={files.sender.progress} />
      {screenshot && (
        <div className="pending-screenshot">
          {screenshot.preview !== '' && <img src={screenshot.preview} alt="" className="pending-screenshot__image" />}
          <span className="pending-screenshot__text">Screenshot ready — press Send to share it.</span>
          <button type="button" className="icon-button" aria-label="Remove screenshot" title="Remove screenshot" onClick={() => files.sender.removeScreenshot()}>
            ✕
          </button>
        </div>
      )}
    </>
  );
}

/** The message box's paste handling: a picture on the clipboard becomes the pending screenshot. */
export function screenshotPaste(files: FilesWindow) {
  return {
    onPaste(event: ClipboardEvent<HTMLTextAreaElement>): void {
      if (isDesktopShell()) return; // the shell's clipboard is read on Ctrl+V instead
      for (const item of Array.from(event.clipboardData.items)) {
        if (item.kind !== 'file' || !item.type.startsWith('image/')) continue;
        const picture = item.getAsFile();
        if (!picture) continue;
        event.preventDefault();
        const type = picture.type || item.type;
        files.sender.setScreenshot(new File([picture], screenshotName(Date.now(), type), { type }));
        return;
      }
    },
    onKeyDown(event: KeyboardEvent<HTMLTextAreaElement>): void {
      if (!isDesktopShell() || event.key.toLowerCase() !== 'v' || !(event.ctrlKey || event.metaKey)) return;
      void readClipboardImage().then((image) => {
        if (!image || image.size === 0) return;
        files.sender.setScreenshot(new File([image], `screenshot-${Date.now()}.png`, { type: 'image/png' }));
      });
    },
  };
}
