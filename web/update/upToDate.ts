/**
 * Whether an install answer or failure means there was nothing to install. Channels and older
 * builds word it in several ways; all of them count.
 */
export function readsAsUpToDate(text: string): boolean {
  const t = text.trim().toLowerCase();
  if (/^up to date\.?$/.test(t)) return true;
  if (/\bno updates?\b/.test(t)) return true;
  if (t.startsWith('no ') && t.indexOf(' brisel update is published', 2) >= 0) return true;
  if (/\balready\s+(?:(?:on|at|using)\s+)?(?:the\s+)?(?:latest|current)\b/.test(t)) return true;
  return /\bnot newer\b/.test(t);
}
