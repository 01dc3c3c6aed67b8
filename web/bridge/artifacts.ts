import { withServerAccess } from '../server/serverClient';
import type { UploadSummary } from './commandTypes';
import { invokeCommand, isDesktopShell } from './nativeBridge';

/**
 * Opens a shared file with the application the system associates with it. Answers the local
 * copy's path, or null when the file was opened in a new browser tab instead (plain browser,
 * or the native call failed).
 */
export async function openArtifact(openAddress: string, name: string): Promise<string | null> {
  const url = withServerAccess(openAddress);
  if (isDesktopShell()) {
    try {
      return await invokeCommand<string>('open_artifact', { url, name });
    } catch {
      // fall through to the browser tab
    }
  }
  window.open(url, '_blank');
  return null;
}

/** The files the user picks in the native dialog; empty when cancelled or in a plain browser. */
export async function pickArtifactPaths(): Promise<string[]> {
  if (!isDesktopShell()) return [];
  return invokeCommand<string[]>('pick_artifact_paths');
}

/** Uploads local files and folders (folders packed first) to a room's file share. */
export async function uploadArtifactPaths(room: string, paths: readonly string[], from = ''): Promise<UploadSummary> {
  if (!isDesktopShell()) {
    return { ok: false, count: 0, failed: ['Native file drop only works in the desktop app'], files: [] };
  }
  return invokeCommand<UploadSummary>('upload_artifact_paths', { room, paths, from });
}
