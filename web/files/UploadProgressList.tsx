// Bytes sent of each file being uploaded.
import { formatSize } from './fileKinds';
import { useStore } from './filesContext';
import type { UploadProgress } from './uploadProgress';

export function UploadProgressList({ progress }: { progress: UploadProgress }) {
  const entries = useStore(progress);
  if (entries.length === 0) return null;
  return (
    <ul className="upload-progress" aria-label="Uploads">
      {entries.map((entry) => (
        <li key={entry.id} className="upload-progress__item">
          <span className="upload-progress__name">{entry.name}</span>
          <progress max={entry.total || 1} value={entry.sent} aria-label={`Upload of ${entry.name}`} />
          <span className="upload-progress__bytes">
            {formatSize(entry.sent)} of {formatSize(entry.total)}
          </span>
        </li>
      ))}
    </ul>
  );
}
