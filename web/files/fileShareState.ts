// The file share of a room as the server answers GET /files/{room}; missing members read empty.
import type { UploadedArtifact } from '../bridge/commandTypes';

export interface SharedFile {
  readonly name: string;
  readonly size: number;
  readonly url: string;
  readonly owner: string;
}

export type GrantMap = Readonly<Record<string, boolean>>;

export interface FileShareState {
  readonly files: readonly SharedFile[];
  /** "file_share_grants": who lets the other friend remove what they shared. */
  readonly grants: GrantMap;
  readonly together: boolean;
  readonly together_grants: GrantMap;
  readonly call_leader: string;
}

export const EMPTY_FILE_SHARE: FileShareState = { files: [], grants: {}, together: false, together_grants: {}, call_leader: '' };

type Rec = Record<string, unknown>;

function record(value: unknown): Rec {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Rec) : {};
}

export function parseSharedFile(value: unknown): SharedFile | null {
  const r = record(value);
  if (typeof r.name !== 'string' || typeof r.url !== 'string') return null;
  const size = typeof r.size === 'number' && Number.isFinite(r.size) && r.size >= 0 ? r.size : 0;
  return { name: r.name, size, url: r.url, owner: typeof r.owner === 'string' ? r.owner : '' };
}

export function parseGrants(value: unknown): GrantMap {
  const grants: Record<string, boolean> = {};
  for (const [name, allowed] of Object.entries(record(value))) if (typeof allowed === 'boolean') grants[name] = allowed;
  return grants;
}

export function parseFileShare(body: unknown): FileShareState {
  const r = record(body);
  const files = (Array.isArray(r.files) ? r.files : []).map(parseSharedFile).filter((f): f is SharedFile => f !== null);
  return {
    files,
    grants: parseGrants(r.grants),
    together: r.together === true,
    together_grants: parseGrants(r.together_grants),
    call_leader: typeof r.call_leader === 'string' ? r.call_leader : '',
  };
}

/** An uploaded file as the share lists it. */
export function sharedFileOf(file: UploadedArtifact): SharedFile {
  return { name: file.name, size: file.size ?? 0, url: file.url, owner: file.owner ?? '' };
}

export function totalSize(files: readonly SharedFile[]): number {
  return files.reduce((sum, f) => sum + f.size, 0);
}
