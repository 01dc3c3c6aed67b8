// The Artifacts view of the conversation: every shared file of the room, adding, deleting, and
// the uploads under way.
import type { DragEvent } from 'react';
import { isDesktopShell } from '../bridge/nativeBridge';
import { pathsFromDropText } from './dropData';
import { downloadSharedFile, openSharedFile } from './fileAddresses';
import { KindIcon } from './fileIcons';
import { counted, fileKind, formatSize } from './fileKinds';
import { totalSize, type SharedFile } from './fileShareState';
import { useStore } from './filesContext';
import type { FilesWindow } from './filesWindow';
import { UploadProgressList } from './UploadProgressList';

function deleteTitle(file: SharedFile, me: string): string {
  return file.owner !== '' && file.owner !== me ? 'Remove this shared file' : 'Delete';
}

export function ArtifactsView({ files, me }: { files: FilesWindow; me: string }) {
  const { state } = useStore(files.share);
  const { uploading } = useStore(files.sender);
  const list = state.files;

  // A drop here adds artifacts; it does not reach the window's drop into the chat.
  function onDrop(event: DragEvent<HTMLElement>): void {
    event.preventDefault();
    event.stopPropagation();
    files.drops.leave();
    const dropped = Array.from(event.dataTransfer.files);
    if (dropped.length > 0) {
      void files.sender.artifactsUploadFiles(dropped);
      return;
    }
    const paths = pathsFromDropText(event.dataTransfer.getData('text/uri-list'), event.dataTransfer.getData('text/plain'));
    if (paths.length > 0 && !isDesktopShell()) void files.sender.artifactsUploadPaths(paths);
  }

  const addFiles = (
    <button type="button" className="button" onClick={() => void files.sender.addFiles()}>
      Add files
    </button>
  );

  if (list.length === 0) {
    return (
      <section className="artifacts artifacts--empty" aria-label="Artifacts" onDragOver={(e) => e.preventDefault()} onDrop={onDrop}>
        <div className="artifacts__drop">
          <p className="artifacts__count">Items: 0</p>
          <p className="artifacts__empty-title">No artifacts yet</p>
          <p className="artifacts__empty-text">Drop files or folders here, or use the paperclip below.</p>
          {addFiles}
        </div>
        <UploadProgressList progress={files.sender.progress} />
      </section>
    );
  }

  return (
    <section className="artifacts" aria-label="Artifacts" onDragOver={(e) => e.preventDefault()} onDrop={onDrop}>
      <header className="artifacts__header">
        <div>
          <h2 className="artifacts__title">Artifacts</h2>
          <p className="artifacts__count">Items: {list.length}</p>
          <p className="artifacts__summary">
            {counted(list.length, 'file')} · {formatSize(totalSize(list))}
            {uploading ? ' · uploading' : ''}
          </p>
        </div>
        <div className="artifacts__actions">
          {addFiles}
          <button type="button" className="button button--danger" onClick={() => void files.share.deleteAll()}>
            Delete all
          </button>
        </div>
      </header>
      <UploadProgressList progress={files.sender.progress} />
      <ul className="artifacts__list">
        {list.map((file) => (
          <ArtifactRow key={file.url} file={file} files={files} me={me} />
        ))}
      </ul>
    </section>
  );
}

function ArtifactRow({ file, files, me }: { file: SharedFile; files: FilesWindow; me: string }) {
  const kind = fileKind(file.name);
  const open = () => {
    if (kind === 'none') openSharedFile(file.url, file.name);
    else files.dialogs.open({ kind: 'preview', file });
  };
  return (
    <li className="artifact-row">
      <button type="button" className="artifact-row__main" onClick={open}>
        <span className="artifact-row__icon" data-kind={kind}>
          <KindIcon kind={kind} />
        </span>
        <span className="artifact-row__text">
          <span className="artifact-row__name">{file.name}</span>
          <span className="artifact-row__size">{formatSize(file.size)} · click to preview</span>
        </span>
      </button>
      <button type="button" className="button button--small" onClick={() => downloadSharedFile(file.url)}>
        Download
      </button>
      <button type="button" className="icon-button icon-button--no" title={deleteTitle(file, me)} aria-label={`${deleteTitle(file, me)} ${file.name}`} onClick={() => void files.share.deleteFile(file)}>
        <TrashGlyph />
      </button>
    </li>
  );
}

const TrashGlyph = () => (
  <svg viewBox="0 0 24 24" width={14} height={14} aria-hidden="true" fill="none" stroke="currentColor" strokeWidth={2} strokeLinecap="round" strokeLinejoin="round">
    <path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13" />
  </svg>
);
