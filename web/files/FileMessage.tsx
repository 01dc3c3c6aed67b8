// A file message in the chat, shown by the file's kind: picture, compact audio player, video,
// text row or plain row.
import { useRef } from 'react';
import { serverRequest } from '../server/serverClient';
import { showToast } from '../ui/toast/toastStore';
import { CompactAudioPlayer } from './CompactAudioPlayer';
import { downloadSharedFile, openAddress, openSharedFile, previewAddress } from './fileAddresses';
import type { FileDialogs } from './fileDialogs';
import { fileKind, formatSize, isTextFile } from './fileKinds';
import type { SharedFile } from './fileShareState';
import { useFiles } from './filesContext';
import { useSyncedPlayer } from './useSyncedPlayer';

export const COULD_NOT_LOAD_FILE = 'Could not load file';

/** Fetches the file as text into the text dialog; a failure is an error toast. */
export async function showText(dialogs: FileDialogs | undefined, file: SharedFile): Promise<void> {
  try {
    const response = await serverRequest(openAddress(file.url));
    if (!response.ok) throw new Error(`status ${response.status}`);
    dialogs?.open({ kind: 'text', file, text: await response.text() });
  } catch {
    showToast(COULD_NOT_LOAD_FILE, { level: 'error' });
  }
}

function InlineVideo({ file, onOpen }: { file: SharedFile; onOpen(): void }) {
  const video = useRef<HTMLVideoElement>(null);
  useSyncedPlayer(file.url, video);
  return (
    <div className="file-video">
      <video ref={video} src={previewAddress(file.url)} controls preload="metadata" aria-label={file.name} />
      <button type="button" className="button button--small" onClick={onOpen}>
        Open player
      </button>
    </div>
  );
}

export function FileMessage({ file }: { file: SharedFile }) {
  const files = useFiles();
  const dialogs = files?.dialogs;
  const kind = fileKind(file.name);
  const size = formatSize(file.size);

  if (kind === 'image') {
    return (
      <button type="button" className="file-picture" title={file.name} onClick={() => dialogs?.open({ kind: 'picture', file })}>
        <img src={previewAddress(file.url)} alt={file.name} draggable={false} />
      </button>
    );
  }
  if (kind === 'audio') {
    return (
      <div className="file-audio">
        <CompactAudioPlayer file={file} onTitle={() => dialogs?.open({ kind: 'preview', file })} />
      </div>
    );
  }
  if (kind === 'video') return <InlineVideo file={file} onOpen={() => dialogs?.open({ kind: 'preview', file })} />;
  if (isTextFile(file.name)) {
    return (
      <button type="button" className="file-card file-card--text" onClick={() => void showText(dialogs, file)}>
        <span className="file-card__name">{file.name}</span>
        <span className="file-card__size file-message__size">{size} · click to view</span>
      </button>
    );
  }
  return (
    <div className="file-card">
      <span className="file-card__name">{file.name}</span>
      <span className="file-card__size file-message__size">{size}</span>
      <button type="button" className="button button--small" onClick={() => openSharedFile(file.url, file.name)}>
        Open
      </button>
      <button type="button" className="button button--small" onClick={() => downloadSharedFile(file.url)}>
        Download
      </button>
    </div>
  );
}
