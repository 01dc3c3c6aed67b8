/** A rejection's text, whether it arrived as a plain string or as an error object; empty when none. */
export function failureText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return '';
}

const MISSING_GAME = /not found|doesn['’]?t exist|project folder/i;

/** Import failures about a vanished project all read the same; anything else keeps its own words. */
export function importFailureText(reason: unknown): string {
  const text = failureText(reason);
  if (!text || MISSING_GAME.test(text)) return "Game doesn't exist";
  return text;
}
