import * as Dialog from '@radix-ui/react-dialog';
import { useEffect, useState } from 'react';
import { fetchReleaseHistory, type ReleaseEntry } from './releaseHistory';
import './update.css';

/** "Release Notes": the server's update history, asked for again each time the dialog opens. */
export function ReleaseNotesDialog({
  open,
  onOpenChange,
  request,
}: {
  open: boolean;
  onOpenChange(open: boolean): void;
  request(path: string): Promise<Response>;
}) {
  const [history, setHistory] = useState<ReleaseEntry[] | null>(null);
  useEffect(() => {
    if (!open) return;
    let current = true;
    setHistory(null);
    void fetchReleaseHistory(request).then((entries) => current && setHistory(entries));
    return () => {
      current = false;
    };
  }, [open, request]);
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog dialog--release-notes" aria-describedby="release-notes-description">
          <div className="dialog__head">
            <Dialog.Title className="dialog__title">Release Notes</Dialog.Title>
          </div>
          <p id="release-notes-description" className="release-notes__description">
            Update history from your host
          </p>
          {history !== null && history.length === 0 && <p className="release-notes__empty">No release history yet.</p>}
          {history !== null && history.length > 0 && (
            <ul className="release-notes__list">
              {history.map((entry, index) => (
                <li key={`${entry.version}-${index}`} className="release-notes__entry">
                  <div className="release-notes__head">
                    <span className="release-notes__version">v{entry.version}</span>
                    {entry.date !== undefined && <span className="release-notes__date">{entry.date}</span>}
                  </div>
                  {entry.notes.length === 0 ? (
                    <p className="release-notes__none">No notes</p>
                  ) : (
                    <ul className="release-notes__notes">
                      {entry.notes.map((note, i) => (
                        <li key={i}>{note}</li>
                      ))}
                    </ul>
                  )}
                </li>
              ))}
            </ul>
          )}
          <div className="dialog__actions">
            <Dialog.Close className="button">Close</Dialog.Close>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
