// The status toasts of the four upload flows. Counts add "s" unless they are 1.
import { counted } from './fileKinds';

export const PICK_FRIEND_FOR_FILE = 'Pick a friend before sending a file.';
export const PICK_FRIEND_FOR_FILES = 'Pick a friend before sending files.';
export const PICK_FRIEND_FOR_ARTIFACTS = 'Pick a friend before dropping artifacts.';
export const NO_FILES_IN_DROP = 'Drop reached Brisel, but no files were provided. Use Add files.';
export const FILE_UPLOAD_FAILED = 'File upload failed';
export const UPLOAD_FAILED = 'Upload failed';
export const COULDNT_ATTACH = "Couldn't attach file";
export const COULDNT_OPEN_PICKER = "Couldn't open file picker";

export const sendingFilesToChat = (n: number) => `Sending ${counted(n, 'file')} to chat...`;
export const sendingDroppedToChat = (n: number) => `Sending ${counted(n, 'dropped item')} to chat...`;
export const uploadingArtifacts = (n: number) => `Uploading ${counted(n, 'artifact')}...`;
export const uploadingDropped = (n: number) => `Uploading ${counted(n, 'dropped item')}...`;

const skipped = (n: number) => (n > 0 ? ` · ${n} skipped` : '');

export const sentToChat = (n: number, skippedCount = 0) => `${counted(n, 'file')} sent to chat${skipped(skippedCount)}`;
export const artifactsAdded = (n: number, skippedCount = 0) => `${counted(n, 'artifact')} added${skipped(skippedCount)}`;
