// The preview dialog and the picture and text dialogs, one at a time.
import * as Dialog from '@radix-ui/react-dialog';
import { useRef } from 'react';
import { CompactAudioPlayer } from './CompactAudioPlayer';
import { downloadSharedFile, openSharedFile, previewAddress } from './fileAddresses';
import type { FileDialog } from './fileDialogs';
import { fileKind, formatSize } from './fileKinds';
import { NoteIcon } from './fileIcons';
import type { SharedFile } from './fileShareState';
import { useStore, useFiles } from './filesContext';
import type { FilesWindow } from './filesWindow';
import { useSyncedPlayer } from './useSyncedPlayer';

export function FileDialogsView() {
  const files = useFiles();
  if (!files) return null;
  return <Dialogs files={files} />;
}

function Dialogs({ files }: { files: FilesWindow }) {
  const shown = useStore(files.dialogs);
  return (
    <Dialog.Root open={shown !== null} onOpenChange={(open) => !open && files.dialogs.close()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        {shown && <DialogBody shown={shown} files={files} />}
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function DialogBody({ shown, files }: { shown: FileDialog; files: FilesWindow }) {
  const { file } = shown;
  if (shown.kind === 'picture') {
    return (
      <Dialog.Content className="dialog file-dialog file-dialog--picture" aria-describedby={undefined}>
        <Dialog.Title className="dialog__title">{file.name || 'Image'}</Dialog.Title>
        <div className="file-dialog__body">
          <img src={previewAddress(file.url)} alt={file.name} draggable={false} />
        </div>
        <div className="file-dialog__buttons">
          <Dialog.Close className="button">Close</Dialog.Close>
        </div>
      </Dialog.Content>
    );
  }
  if (shown.kind === 'text') {
    return (
      <Dialog.Content className="dialog file-dialog" aria-describedby={undefined}>
        <Dialog.Title className="dialog__title">{file.name || 'File'}</Dialog.Title>
        <pre className="file-dialog__text">{shown.text}</pre>
        <div className="file-dialog__buttons">
          <Dialog.Close className="button">Close</Dialog.Close>
        </div>
      </Dialog.Content>
    );
  }
  const kind = fileKind(file.name);
  return (
    <Dialog.Content className="dialog file-dialog">
      <Dialog.Title className="dialog__title">{file.name || 'Artifact'}</Dialog.Title>
      <Dialog.Description className="file-dialog__description">
        {formatSize(file.size)} · {kind}
      </Dialog.Description>
      <div className="file-dialog__body">
        <PreviewBody file={file} kind={kind} />
      </div>
      <div className="file-dialog__buttons">
        <Dialog.Close className="button">Close</Dialog.Close>
        <button type="button" className="button" onClick={() => openSharedFile(file.url, file.name)}>
          Open
        </button>
        <button type="button" className="button" onClick={() => downloadSharedFile(file.url)}>
          Download
        </button>
        <button
          type="button"
          className="button button--danger"
          onClick={() =>
            void files.share.deleteFile(file).then(() => files.dialogs.close())
          }
        >
          Delete
        </button>
      </div>
    </Dialog.Content>
  );
}

function PreviewVideo({ file }: { file: SharedFile }) {
  const video = useRef<HTMLVideoElement>(null);
  useSyncedPlayer(file.url, video);
  return <video ref={video} className="file-dialog__video" src={previewAddress(file.url)} controls autoPlay aria-label={file.name} />;
}

function PreviewBody({ file, kind }: { file: SharedFile; kind: ReturnType<typeof fileKind> }) {
  switch (kind) {
    case 'audio':
      return (
        <div className="file-dialog__audio">
          <NoteIcon />
          <CompactAudioPlayer file={file} autoPlay />
        </div>
      );
    case 'video':
      return <PreviewVideo file={file} />;
    case 'image':
      return <img className="file-dialog__picture" src={previewAddress(file.url)} alt={file.name} draggable={false} />;
    case 'document':
      // Downloads and pop-ups only: no scripts, no same-origin access.
      return <iframe className="file-dialog__frame" title={file.name} src={previewAddress(file.url)} sandbox="allow-downloads allow-popups" />;
    case 'none':
      return null;
  }
}
