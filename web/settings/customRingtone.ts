import type { SettingsStore } from './settingsStore';

/** Reads a file as a data URL; rejects when reading fails. */
export type DataUrlReader = (file: Blob) => Promise<unknown>;

export const readAsDataUrl: DataUrlReader = (file) =>
  new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error ?? new Error('unreadable'));
    reader.readAsDataURL(file);
  });

/** The user's own ringtone: an audio file kept as a data URL; anything else changes nothing. */
export async function chooseCustomRingtone(
  file: Pick<File, 'name' | 'type'> & Blob,
  settings: SettingsStore,
  showError: (text: string) => void,
  read: DataUrlReader = readAsDataUrl,
): Promise<void> {
  if (!file.type.startsWith('audio/')) {
    showError('Choose an audio file for the ringtone.');
    return;
  }
  let dataUrl: unknown;
  try {
    dataUrl = await read(file);
  } catch {
    dataUrl = null;
  }
  if (typeof dataUrl !== 'string') {
    showError("Couldn't read ringtone file.");
    return;
  }
  settings.update({ customRingtoneName: file.name, customRingtoneDataUrl: dataUrl, ringtone: 'custom' });
}
