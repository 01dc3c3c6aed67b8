// The file share's requests to the Brisel server, through the page's request wrapper.
import type { UploadedArtifact } from '../bridge/commandTypes';
import { currentServerBase, serverRequest } from '../server/serverClient';
import { parseFileShare, parseGrants, type FileShareState, type GrantMap } from './fileShareState';

export type AgreementFeature = 'file_share_grants' | 'together_grants';

export interface OkError {
  readonly ok: boolean;
  readonly error?: string;
}

export interface FileShareApi {
  state(room: string): Promise<FileShareState>;
  /** Answers the feature's updated map, or null when the answer had none. */
  grant(room: string, name: string, allow: boolean, feature: AgreementFeature): Promise<GrantMap | null>;
  deleteFile(room: string, fileName: string, requester: string): Promise<OkError>;
  clear(room: string, requester: string): Promise<OkError>;
  postFileMessage(room: string, name: string, file: UploadedArtifact): Promise<void>;
}

const roomPath = (room: string) => `${currentServerBase()}/files/${encodeURIComponent(room)}`;

async function postJson(address: string, body: unknown): Promise<Record<string, unknown>> {
  const response = await serverRequest(address, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  const parsed = (await response.json()) as unknown;
  return typeof parsed === 'object' && parsed !== null ? (parsed as Record<string, unknown>) : {};
}

function okError(body: Record<string, unknown>): OkError {
  return { ok: body.ok === true, ...(typeof body.error === 'string' ? { error: body.error } : {}) };
}

export const serverFileShareApi: FileShareApi = {
  async state(room) {
    const response = await serverRequest(roomPath(room), { cache: 'no-store' });
    if (!response.ok) throw new Error(`status ${response.status}`);
    return parseFileShare(await response.json());
  },
  async grant(room, name, allow, feature) {
    const body = await postJson(`${roomPath(room)}/grant`, { name, allow, feature });
    return body.grants === undefined ? null : parseGrants(body.grants);
  },
  async deleteFile(room, fileName, requester) {
    return okError(await postJson(`${roomPath(room)}/delete`, { file: fileName, name: fileName, requester }));
  },
  async clear(room, requester) {
    return okError(await postJson(`${roomPath(room)}/clear`, { requester }));
  },
  async postFileMessage(room, name, file) {
    await postJson(`${currentServerBase()}/chat/${encodeURIComponent(room)}`, { name, text: file.name, file });
  },
};
