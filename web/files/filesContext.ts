import { createContext, useContext, useSyncExternalStore } from 'react';
import type { FilesWindow } from './filesWindow';

/** The window's files part, for file messages deep in the message list. */
export const FilesContext = createContext<FilesWindow | null>(null);

export function useFiles(): FilesWindow | null {
  return useContext(FilesContext);
}

interface Store<T> {
  subscribe(listener: () => void): () => void;
  snapshot(): T;
}

/** The snapshot of one of the files part's stores. */
export function useStore<T>(store: Store<T>): T {
  return useSyncExternalStore(store.subscribe, store.snapshot, store.snapshot);
}
