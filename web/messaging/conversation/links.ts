export type TextPiece = { readonly kind: 'text'; readonly text: string } | { readonly kind: 'link'; readonly url: string };

const ADDRESS = /https?:\/\/[^\s<>"']+/gi;
const TRAILING = new Set([')', ',', '.', ';', ':', '!', '?']);

/**
 * Splits message text into plain pieces and links. Punctuation that ends a sentence after an
 * address (")." and the like) stays plain text after the link.
 */
export function splitLinks(text: string): TextPiece[] {
  const pieces: TextPiece[] = [];
  let plain = '';
  let last = 0;
  for (const match of text.matchAll(ADDRESS)) {
    let url = match[0];
    let end = url.length;
    while (end > 0 && TRAILING.has(url[end - 1]!)) end--;
    const tail = url.slice(end);
    url = url.slice(0, end);
    plain += text.slice(last, match.index);
    last = match.index + match[0].length;
    // "http://" followed only by punctuation is not an address.
    if (/^https?:\/\/$/i.test(url)) {
      plain += url + tail;
      continue;
    }
    if (plain) pieces.push({ kind: 'text', text: plain });
    pieces.push({ kind: 'link', url });
    plain = tail;
  }
  plain += text.slice(last);
  if (plain) pieces.push({ kind: 'text', text: plain });
  return pieces;
}
