// The web content's own upload of files the page holds (file input, dropped file objects,
// pasted pictures): one POST per file with the file as the body, sent with XMLHttpRequest so its
// upload progress can be shown.
import type { UploadedArtifact } from '../bridge/commandTypes';
import { withInviteHeader } from '../server/invite';
import { currentServerBase, serverConnection, serverSession } from '../server/serverClient';
import { withSessionHeader } from '../server/session';
import { parseSharedFile } from './fileShareState';

export interface UploadResponse {
  readonly ok: boolean;
  readonly file?: UploadedArtifact;
}

export interface UploadManyAnswer {
  readonly ok: boolean;
  readonly count: number;
  readonly files: readonly UploadedArtifact[];
}

/** Bytes sent of the body's total. */
export type ProgressReport = (sent: number, total: number) => void;

export type UploadOne = (room: string, file: File, from: string, progress: ProgressReport) => Promise<UploadResponse>;

/** "{base}/files/{room}?name={name}" and "&from={from}" only for a known uploader. */
export function webUploadAddress(base: string, room: string, name: string, from: string): string {
  const uploader = from === '' ? '' : `&from=${encodeURIComponent(from)}`;
  return `${base}/files/${encodeURIComponent(room)}?name=${encodeURIComponent(name)}${uploader}`;
}

export function parseUploadResponse(body: unknown): UploadResponse {
  const r = typeof body === 'object' && body !== null ? (body as Record<string, unknown>) : {};
  const file = parseSharedFile(r.file);
  return { ok: r.ok === true, ...(file ? { file } : {}) };
}

export const xhrUploadOne: UploadOne = (room, file, from, progress) =>
  new Promise((resolve, reject) => {
    const session = serverSession.current();
    const xhr = new XMLHttpRequest();
    xhr.open('POST', webUploadAddress(currentServerBase(), room, file.name, from));
    withSessionHeader(withInviteHeader(undefined, serverConnection.inviteToken), session).forEach((value, key) => xhr.setRequestHeader(key, value));
    xhr.upload.onprogress = (event) => progress(event.loaded, event.lengthComputable ? event.total : file.size);
    xhr.onload = () => {
      if (xhr.status === 401) serverSession.refused(session);
      progress(file.size, file.size);
      let body: unknown = null;
      try {
        body = JSON.parse(xhr.responseText) as unknown;
      } catch {
        // not JSON: an answer that is not ok
      }
      resolve(parseUploadResponse(body));
    };
    xhr.onerror = () => reject(new Error(FILE_UPLOAD_NETWORK_ERROR));
    xhr.onabort = () => reject(new Error(FILE_UPLOAD_NETWORK_ERROR));
    xhr.send(file);
  });

export const FILE_UPLOAD_NETWORK_ERROR = 'File upload failed';

/**
 * Uploads the files one after another; counts the answers that are ok and keeps their files.
 * A request that throws ends the whole call with that error.
 */
export async function uploadMany(
  room: string,
  files: readonly File[],
  from: string,
  deps: { uploadOne: UploadOne; refresh(): Promise<unknown>; progress?(file: File): ProgressReport },
): Promise<UploadManyAnswer> {
  if (room === '' || files.length === 0) return { ok: false, count: 0, files: [] };
  let count = 0;
  const uploaded: UploadedArtifact[] = [];
  for (const file of files) {
    const answer = await deps.uploadOne(room, file, from, deps.progress?.(file) ?? (() => undefined));
    if (!answer.ok) continue;
    count++;
    if (answer.file) uploaded.push(answer.file);
  }
  await deps.refresh().catch(() => undefined);
  return { ok: count > 0, count, files: uploaded };
}
