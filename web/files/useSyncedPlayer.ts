import { useEffect, type RefObject } from 'react';
import { useFiles } from './filesContext';

/** Registers the shown player for its file's url while it is on screen. */
export function useSyncedPlayer(url: string, player: RefObject<HTMLMediaElement | null>): void {
  const files = useFiles();
  useEffect(() => {
    const element = player.current;
    if (!files || !element) return;
    return files.together.register(url, element);
  }, [files, url, player]);
}
