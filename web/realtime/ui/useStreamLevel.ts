import { useEffect, useState } from 'react';

/**
 * Starts measuring a stream's level and reports each shown level (0..1) until stopped. The voice
 * call's analyser loop is the real one; the meters take it as a plain function.
 */
export type LevelSource = (stream: MediaStream, onLevel: (level: number) => void) => () => void;

/** The shown level of `stream` while `active`; 0 otherwise. */
export function useStreamLevel(source: LevelSource, stream: MediaStream | null, active: boolean): number {
  const [level, setLevel] = useState(0);
  useEffect(() => {
    if (!stream || !active) {
      setLevel(0);
      return undefined;
    }
    return source(stream, setLevel);
  }, [source, stream, active]);
  return active ? level : 0;
}
