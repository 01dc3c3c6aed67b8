// Row icons by file kind, drawn in the current text colour.
import type { FileKind } from './fileKinds';

const stroke = { fill: 'none', stroke: 'currentColor', strokeWidth: 2, strokeLinecap: 'round' as const, strokeLinejoin: 'round' as const };

const PATHS: Record<'audio' | 'video' | 'document' | 'clip', string> = {
  audio: 'M9 18V5l12-2v13M9 18a3 3 0 1 1-6 0 3 3 0 0 1 6 0Zm12-2a3 3 0 1 1-6 0 3 3 0 0 1 6 0Z',
  video: 'M3 6h13v12H3zM16 10l5-3v10l-5-3',
  document: 'M14 3H6v18h12V7l-4-4Zm0 0v4h4M9 13h6M9 17h6',
  clip: 'M21 11.5 12.5 20a5 5 0 0 1-7-7L14 4.5a3.3 3.3 0 0 1 4.7 4.7L10.2 17.7a1.7 1.7 0 0 1-2.4-2.4L15.5 7.6',
};

export function KindIcon({ kind, size = 18 }: { kind: FileKind | 'clip'; size?: number }) {
  const d = kind === 'audio' || kind === 'video' || kind === 'document' ? PATHS[kind] : PATHS.clip;
  return (
    <svg viewBox="0 0 24 24" width={size} height={size} aria-hidden="true" {...stroke}>
      <path d={d} />
    </svg>
  );
}

export const PaperclipIcon = () => <KindIcon kind="clip" size={16} />;
export const NoteIcon = () => <KindIcon kind="audio" size={56} />;
