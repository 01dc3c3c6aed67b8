// What a drop on the window carries: paths read from its text data, whether a drag is worth
// highlighting, and the gate that lets one native drop through once although both the window
// and its web content report it.

export const NATIVE_DROP_REPEAT_MS = 2000;

const DRAG_TYPES = new Set(['Files', 'text/uri-list', 'text/plain']);

export function dragCarriesItems(types: Iterable<string>): boolean {
  for (const type of types) if (DRAG_TYPES.has(type)) return true;
  return false;
}

function pathOfFileAddress(line: string): string | null {
  let url: URL;
  try {
    url = new URL(line);
  } catch {
    return null;
  }
  let path: string;
  try {
    path = decodeURIComponent(url.pathname);
  } catch {
    return null;
  }
  // "file:///C:/x" names the Windows path "C:/x".
  if (/^\/[A-Za-z]:[/\\]/.test(path)) path = path.slice(1);
  return path === '' ? null : path;
}

/**
 * The local paths named by a drop's "text/uri-list" data and then its "text/plain" data, line
 * by line: "file:" addresses decoded, other lines only when they begin with "/", comments
 * ("#") and blank lines skipped, each path once.
 */
export function pathsFromDropText(uriList: string, plain: string): string[] {
  const paths: string[] = [];
  const seen = new Set<string>();
  for (const raw of `${uriList}\n${plain}`.split(/\r?\n/)) {
    const line = raw.trim();
    if (line === '' || line.startsWith('#')) continue;
    const path = /^file:/i.test(line) ? pathOfFileAddress(line) : line.startsWith('/') ? line : null;
    if (path === null || seen.has(path)) continue;
    seen.add(path);
    paths.push(path);
  }
  return paths;
}

/** Lets a set of paths through unless the same set came through less than 2000 ms before. */
export class DropRepeatGate {
  private last: { key: string; at: number } | null = null;

  constructor(
    private readonly now: () => number = Date.now,
    private readonly windowMs: number = NATIVE_DROP_REPEAT_MS,
  ) {}

  admit(paths: readonly string[]): boolean {
    const key = [...paths].sort().join('\n');
    const at = this.now();
    if (this.last && this.last.key === key && at - this.last.at < this.windowMs) return false;
    this.last = { key, at };
    return true;
  }
}
