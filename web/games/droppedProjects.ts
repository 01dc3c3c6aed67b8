import type { DetectedGame } from '../bridge/commandTypes';

/** A known folder is replaced where it stands; new folders go to the front, newest first. */
export function mergeDropped(dropped: readonly DetectedGame[], answer: readonly DetectedGame[]): DetectedGame[] {
  const merged = [...dropped];
  for (const project of answer) {
    const at = merged.findIndex((p) => p.path === project.path);
    if (at >= 0) merged[at] = project;
    else merged.unshift(project);
  }
  return merged;
}

/** The dropped projects, then every detected one not already dropped. */
export function importList(dropped: readonly DetectedGame[], detected: readonly DetectedGame[]): DetectedGame[] {
  const droppedPaths = new Set(dropped.map((p) => p.path));
  return [...dropped, ...detected.filter((p) => !droppedPaths.has(p.path))];
}

export function readyText(count: number): string {
  return `Ready to import ${count} game project${count === 1 ? '' : 's'}`;
}
