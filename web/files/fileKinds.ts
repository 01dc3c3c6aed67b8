// How a shared file is shown, decided from its name alone, and the small formats its rows use.

export type FileKind = 'audio' | 'video' | 'image' | 'document' | 'none';

// Tested in this order: "webm" is in both the audio and the video set and counts as audio.
const KIND_SETS: readonly (readonly [FileKind, ReadonlySet<string>])[] = [
  ['audio', new Set(['mp3', 'wav', 'ogg', 'oga', 'm4a', 'aac', 'flac', 'webm'])],
  ['video', new Set(['mp4', 'webm', 'mov', 'm4v', 'ogv'])],
  ['image', new Set(['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp', 'svg'])],
  ['document', new Set(['pdf', 'txt', 'md', 'markdown', 'csv', 'json', 'xml', 'html', 'htm', 'log', 'rtf'])],
];

const TEXT_SET: ReadonlySet<string> = new Set(['txt', 'md', 'markdown', 'log', 'json', 'csv']);

/** The lower-case text after the last "." once any "?" part and then any "#" part are cut off. */
export function fileExtension(name: string): string {
  let bare = name;
  const query = bare.indexOf('?');
  if (query >= 0) bare = bare.slice(0, query);
  const hash = bare.indexOf('#');
  if (hash >= 0) bare = bare.slice(0, hash);
  const dot = bare.lastIndexOf('.');
  return dot < 0 ? '' : bare.slice(dot + 1).toLowerCase();
}

export function fileKind(name: string): FileKind {
  const extension = fileExtension(name);
  for (const [kind, set] of KIND_SETS) if (set.has(extension)) return kind;
  return 'none';
}

/** Files whose chat row opens the text viewer. */
export function isTextFile(name: string): boolean {
  return TEXT_SET.has(fileExtension(name));
}

export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(0)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

/** Recordings are saved as "YYYYMMDD-HHMMSS-name": the title leaves the stamp out. */
export function audioTitle(name: string): string {
  return name.replace(/^\d{8}-\d{6}-/, '');
}

/** Minutes, ":" and two-digit seconds; anything not a finite, non-negative time is "0:00". */
export function formatPlayTime(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 0) return '0:00';
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

/** "1 file", "2 files", "0 files". */
export function counted(n: number, word: string): string {
  return `${n} ${word}${n === 1 ? '' : 's'}`;
}
